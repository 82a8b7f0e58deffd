// SPDX-License-Identifier: MIT
// The command line through the libusb device library, unchanged, over emulated usbfs: places
// and vendor IDs from libusb, a board without permission listed as such and left alone, a bare
// controller that is no KV-4810 left alone unless named with --force, and the others updated by
// our firmware on the simulated boards.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "CommandLine.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "NoDacOverride.h"
#include "PermissionAdvice.h"
#include "RunCommandLine.h"
#include "ScriptedEvents.h"
#include "ScriptedPacing.h"
#include "UsbBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <sstream>

namespace usbfs {
namespace {

const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());

class CommandLineOverUsbfs : public UsbfsTest {
protected:
    // Runs the command as a user without root's file access, so that a denied node stays denied.
    int Run(const std::vector<std::string_view>& arguments, WatchPacing* pacing = nullptr)
    {
        out_.str("");
        err_.str("");
        const NoDacOverride asAUser;
        CommandLineContext context{program_, out_, err_, false, pacing};
        return RunArguments(arguments, context).value_or(-1);
    }

    std::vector<std::uint8_t> HeaderAt(unsigned port)
    {
        const std::vector<std::uint8_t> eeprom = bus_.Board(port).Eeprom();
        return {eeprom.begin(), eeprom.begin() + 8};
    }

    const sim::FirmwareImage helper_ = rack::HelperFirmware();
    // The program's backend (UsbBackend.h); only --watch listens to its hot-plug events.
    Program program_{.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_usb::UsbBackend>()};
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CommandLineOverUsbfs, ListsByPlaceAndUpdatesEveryBoardItMayOpen)
{
    bus_.Plug(2, rack::presets::OldStyle());
    bus_.Plug(5, rack::presets::CorruptErasedHeader(helper_));
    bus_.Plug(7, rack::presets::OldStyle(sim::k24C64));
    bus_.DenyAccess(7);

    ASSERT_EQ(Run({"--list", "--json"}), kExitNoBoard) << err_.str();
    const QJsonArray boards =
        QJsonDocument::fromJson(QByteArray::fromStdString(out_.str())).object().value("boards").toArray();
    ASSERT_EQ(boards.size(), 3) << out_.str();
    const char* const locations[] = {"bus 1 port 2", "bus 1 port 5", "bus 1 port 7"};
    const char* const classes[] = {"old", "corrupted", "corrupted"};
    for (int n = 0; n < 3; ++n) {
        const QJsonObject board = boards[n].toObject();
        EXPECT_EQ(board.value("index").toInt(-1), n);
        EXPECT_EQ(board.value("location").toString(), locations[n]);
        EXPECT_EQ(board.value("class").toString(), classes[n]);
        EXPECT_EQ(board.value("vendor_id").toString(), "0547");
        EXPECT_EQ(board.value("product_id").toString(), "5107");
    }
    EXPECT_EQ(boards[1].toObject().value("reason").toString(), "unknown product ID in EEPROM (ffff)");
    EXPECT_EQ(boards[2].toObject().value("reason").toString(), "no permission");
    EXPECT_EQ(err_.str(), qorvel_usb::NoPermissionText("1 KV-4810 board") + '\n') << "the window's notice";

    const std::vector<std::uint8_t> erased = HeaderAt(5);
    ASSERT_EQ(Run({"--update", "all"}), kExitNoBoard) << err_.str();
    EXPECT_EQ(out_.str(), "index 0 (bus 1 port 2): updated\n"
                          "index 1 (bus 1 port 5): not written: not a KV-4810, its EEPROM holds no boot header "
                          "(blank); if it is one, kv4810-idupdate --update --at \"bus 1 port 5\" --force writes it\n"
                          "index 2 (bus 1 port 7): no permission to open the board\n"
                          "1 updated, 1 failed, 1 skipped as not KV-4810 boards.\n"
                          "Unplug each updated board and plug it back in.\n");
    EXPECT_EQ(err_.str(), qorvel_usb::NoPermissionText("1 KV-4810 board") + '\n');
    EXPECT_EQ(HeaderAt(2), kNewHeader);
    EXPECT_EQ(HeaderAt(5), erased) << "a board whose EEPROM holds no KV-4810 header is not written unasked";
    EXPECT_NE(HeaderAt(7), kNewHeader);

    bus_.AllowAccess(7);
    EXPECT_EQ(Run({"--update", "2"}), kExitSuccess) << out_.str() << err_.str();
    EXPECT_EQ(out_.str(), "index 2 (bus 1 port 7): updated\n1 updated, 0 failed.\n"
                          "Unplug each updated board and plug it back in.\n");
    EXPECT_EQ(HeaderAt(7), kNewHeader);
}

TEST_F(CommandLineOverUsbfs, BoardPulledDuringItsUpdateFailsAndTheRunSaysSo)
{
    bus_.Plug(3, rack::presets::OldStyle());
    bus_.PullAtTransfer(3, 20);

    EXPECT_EQ(Run({"--update", "0"}), kExitSomeFailed);
    EXPECT_EQ(out_.str().rfind("index 0 (bus 1 port 3): Error 4 on Vend_Ax;", 0), 0u) << out_.str();
}

// A bare controller whose EEPROM holds another product's header is not written by "all", nor by
// its index with --force; named by its USB location with --force, it is. A wiped KV-4810 beside
// it is updated either way.
TEST_F(CommandLineOverUsbfs, AllSkipsABareControllerThatIsNoKv4810AndForceAtItsPlaceWritesIt)
{
    bus_.Plug(2, rack::presets::BareForeignHeader(0x0925, 0x3881));
    bus_.Plug(3, rack::presets::CorruptWipedHeader());
    const std::vector<std::uint8_t> foreign = HeaderAt(2);

    EXPECT_EQ(Run({"--update", "all"}), kExitSuccess) << err_.str();
    EXPECT_EQ(out_.str(),
              "index 0 (bus 1 port 2): not written: not a KV-4810, its EEPROM holds a boot header for "
              "0925:3881 (first byte 00); if it is one, kv4810-idupdate --update --at \"bus 1 port 2\" --force "
              "writes it\n"
              "index 1 (bus 1 port 3): updated\n"
              "1 updated, 0 failed, 1 skipped as not KV-4810 boards.\n"
              "Unplug each updated board and plug it back in.\n");
    EXPECT_EQ(HeaderAt(2), foreign);
    EXPECT_EQ(HeaderAt(3), kNewHeader);

    EXPECT_EQ(Run({"--update", "0"}), kExitRefused);
    EXPECT_EQ(HeaderAt(2), foreign);

    EXPECT_EQ(Run({"--update", "0", "--force"}), kExitRefused);
    EXPECT_EQ(HeaderAt(2), foreign);

    EXPECT_EQ(Run({"--update", "--at", "bus 1 port 2", "--force"}), kExitSuccess) << out_.str() << err_.str();
    EXPECT_EQ(HeaderAt(2), kNewHeader);
}

// The confirmation a refusal advises names the place of the board refused: a foreign board
// plugged in since, which takes the refused board's index in a new process, is not written by it.
TEST_F(CommandLineOverUsbfs, ConfirmationLandsOnTheBoardItsPlaceNames)
{
    bus_.Plug(3, rack::presets::BareBlankEeprom());
    ASSERT_EQ(Run({"--update", "0"}), kExitRefused);
    EXPECT_NE(out_.str().find("kv4810-idupdate --update --at \"bus 1 port 3\" --force"), std::string::npos)
        << out_.str();
    bus_.Plug(2, rack::presets::BareForeignHeader(0x0925, 0x3881));
    const std::vector<std::uint8_t> foreign = HeaderAt(2);

    EXPECT_EQ(Run({"--update", "0", "--force"}), kExitRefused);
    EXPECT_EQ(HeaderAt(2), foreign);
    EXPECT_EQ(Run({"--update", "--at", "bus 1 port 3", "--force"}), kExitSuccess) << out_.str() << err_.str();
    EXPECT_EQ(HeaderAt(2), foreign);
    EXPECT_EQ(HeaderAt(3), kNewHeader);
}

// Another vendor's product that reports the old product ID and boots its firmware from the
// EEPROM: "all" skips it and says what its EEPROM holds, its index with --force does not confirm
// it, and named by its USB location with --force it is written.
TEST_F(CommandLineOverUsbfs, OtherVendorsBoardReportingTheOldIdIsWrittenOnlyByPlaceWithForce)
{
    bus_.Plug(2, rack::presets::OtherFirmwareBoot(0x1209));
    const std::vector<std::uint8_t> before = HeaderAt(2);

    EXPECT_EQ(Run({"--update", "all"}), kExitSuccess);
    EXPECT_EQ(out_.str(), "index 0 (bus 1 port 2): not written: not a KV-4810, its EEPROM holds a boot header for "
                          "1209:5107 from which the board loads its own firmware (first byte c2); if it is one, "
                          "kv4810-idupdate --update --at \"bus 1 port 2\" --force writes it\n"
                          "0 updated, 0 failed, 1 skipped as not KV-4810 boards.\n");
    EXPECT_EQ(HeaderAt(2), before);
    EXPECT_EQ(Run({"--update", "0", "--force"}), kExitRefused);
    EXPECT_EQ(HeaderAt(2), before);
    EXPECT_EQ(Run({"--update", "--at", "bus 1 port 2", "--force"}), kExitSuccess) << out_.str() << err_.str();
    EXPECT_EQ(HeaderAt(2), kNewHeader);
    EXPECT_EQ(Run({"--update", "--at", "bus 9 port 9"}), kExitNotFound);
    EXPECT_EQ(out_.str(), "bus 9 port 9: no KV-4810 board\n0 updated, 0 failed, 1 not found.\n");
}

// --inspect through libusb: the header of each board read by the helper, nothing written to the
// EEPROM, the road's guard saying that the foreign bare controller would not be written; the
// update sessions end with the command, so that the kernel driver holding the bare controller has
// it back.
TEST_F(CommandLineOverUsbfs, InspectReadsEachHeaderAndGivesBoardsBack)
{
    bus_.Plug(2, rack::presets::OldStyle());
    bus_.Plug(3, rack::presets::BareForeignHeader(0x0925, 0x3881));
    bus_.HoldInterface(3, InterfaceHolder::KernelDriver);
    const std::vector<std::uint8_t> old = bus_.Board(2).Eeprom();
    const std::vector<std::uint8_t> foreign = bus_.Board(3).Eeprom();

    ASSERT_EQ(Run({"--inspect", "all"}), kExitSuccess) << out_.str() << err_.str();

    EXPECT_NE(out_.str().find("index 0 (bus 1 port 2): old, 0547:5107\n"
                              "  header c0 47 05 07 51 00 00 00: marker c0"),
              std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("  an update does not write it: not a KV-4810, its EEPROM holds a boot header for "
                              "0925:3881 (first byte 00); if it is one, kv4810-idupdate --update --at \"bus 1 port 3\" "
                              "--force writes it\n"),
              std::string::npos)
        << out_.str();
    EXPECT_EQ(bus_.Board(2).Eeprom(), old);
    EXPECT_EQ(bus_.Board(3).Eeprom(), foreign);
    EXPECT_FALSE(bus_.InterfaceClaimed(3));
    EXPECT_EQ(bus_.HolderOf(3), InterfaceHolder::KernelDriver);
}

// libusb knows the replugged board as another device, at another address, which reports the new
// identity from sysfs and is never opened: --watch still confirms it, by its port.
TEST_F(CommandLineOverUsbfs, WatchConfirmsAnUpdatedBoardBackAtItsPortWithTheNewIdentity)
{
    bus_.Plug(4, rack::presets::OldStyle());
    ScriptedPacing pacing({
        [&] { bus_.Unplug(4); },
        [&] {
            bus_.Plug(2, rack::presets::OldStyle());
            bus_.Replug(4);
        },
    });

    EXPECT_EQ(Run({"--watch", "--count", "1"}, &pacing), kExitSuccess) << err_.str();

    EXPECT_EQ(out_.str(), "Watching for KV-4810 boards: each old or corrupted board is updated once as it is plugged "
                          "in; Ctrl+C ends.\n"
                          "Unplug each updated board and plug it back in to confirm it.\n"
                          "index 0 (bus 1 port 4): found old, 0547:5107\n"
                          "index 0 (bus 1 port 4): updated\n"
                          "index 0 (bus 1 port 4): left the list\n"
                          "index 0 (bus 1 port 2): found old, 0547:5107\n"
                          "index 1 (bus 1 port 4): confirmed, 2e61:d107\n"
                          "1 updated, 1 confirmed, 0 failed.\n");
    EXPECT_EQ(bus_.Board(4).Ids().VendorId, board::kNewVendorId);
    EXPECT_EQ(bus_.Board(4).Ids().ProductId, board::kNewProductId);
    EXPECT_EQ(bus_.OpenAttempts(2), 1u) << "the board that came with it was probed, and --count ended the watch "
                                           "before its update";
    EXPECT_EQ(pacing.Pauses.size(), 2u);
}

// The watch ends with its last board's update session: the board is free, and the kernel driver
// it took the board from (usbtest binds the bare controller) has it back, before the program ends.
TEST_F(CommandLineOverUsbfs, WatchEndsItsLastUpdateSessionBeforeItEnds)
{
    bus_.Plug(3, rack::presets::CorruptWipedHeader());
    bus_.HoldInterface(3, InterfaceHolder::KernelDriver);
    ScriptedPacing stopAtOnce;

    EXPECT_EQ(Run({"--watch"}, &stopAtOnce), kExitSuccess) << err_.str();

    EXPECT_NE(out_.str().find("index 0 (bus 1 port 3): updated\n"), std::string::npos) << out_.str();
    EXPECT_FALSE(bus_.InterfaceClaimed(3));
    EXPECT_EQ(bus_.HolderOf(3), InterfaceHolder::KernelDriver);
}

// In real time, through libusb's hot-plug callbacks (umockdev sends udev's "add" event): the
// wait for the next scan ends on the event of a board plugged meanwhile, and that board is
// updated before the watch waits again.
TEST_F(CommandLineOverUsbfs, WatchScansAsTheHotPlugEventOfABoardArrives)
{
    ASSERT_NE(qorvel_usb::UsbBackend().StartEvents(), nullptr) << "this libusb has no hot-plug events";
    constexpr unsigned kGiveUp = 200; // waits of at most 50 ms, 10 s in all
    bool updated = false;
    bool heardThenUpdated = false;
    program_.Backend =
        std::make_shared<WithScriptedEvents<qorvel_usb::UsbBackend>>([&](unsigned wait, bool lastWaitHeard) {
            updated = out_.str().find("index 0 (bus 1 port 2): updated\n") != std::string::npos;
            if (wait == 1)
                bus_.Plug(2, rack::presets::OldStyle());
            if (updated || wait == kGiveUp) {
                heardThenUpdated = updated && lastWaitHeard;
                std::raise(SIGINT);
            }
            return true;
        });

    EXPECT_EQ(Run({"--watch"}), kExitSuccess) << err_.str();

    EXPECT_TRUE(updated) << out_.str();
    EXPECT_TRUE(heardThenUpdated) << "the board was found by the scan once a second, not on its event";
    EXPECT_EQ(HeaderAt(2), kNewHeader);
}

} // namespace
} // namespace usbfs
