// SPDX-License-Identifier: MIT
// The library claims the board's interface 0 while it talks to it: a look holds it for its one
// transfer, an update from its first write to the next GetDevices. A board that another
// program has claimed is refused with status 6 and nothing is sent to it; a kernel driver
// bound to it (usbtest binds the bare FX2) lets a look through beside it and is detached for an
// update, whose claim then keeps a second updater out until the session ends.
//
// The emulated kernel driver is a name that usbfs reports for the interface and that holds it
// against claims until a program unbinds it (USBDEVFS_DISCONNECT, or USBDEVFS_DISCONNECT_CLAIM,
// which claims the interface in the same step); asked to bind again (USBDEVFS_CONNECT), it does
// so while no program holds the interface. Whatever a real driver does while bound (usbtest
// sends nothing unless asked) is not emulated.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "QORVEL.h"
#include "UsbBackend.h"
#include "UsbSession.h"

#include <sstream>
#include <string>

namespace usbfs {
namespace {

constexpr unsigned kPort = 5;

struct HolderCase {
    const char* Name;
    InterfaceHolder Holder;
    std::uint32_t Status;
    bool ReachesBoard;
};

void PrintTo(const HolderCase& c, std::ostream* os)
{
    *os << c.Name;
}

const HolderCase kHolders[] = {
    {"Nobody", InterfaceHolder::Nobody, kStatusSuccess, true},
    {"OtherProgram", InterfaceHolder::OtherProgram, kStatusBusy, false},
    {"KernelDriver", InterfaceHolder::KernelDriver, kStatusSuccess, true},
};

class HeldInterface : public UsbfsTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(HeldInterface, LookAndUpdateGoThroughUnlessAnotherProgramHoldsTheBoard)
{
    const HolderCase& c = GetParam();
    bus_.Plug(kPort, rack::presets::OldStyle());
    ASSERT_EQ(GetDevices(), 1u);
    bus_.HoldInterface(kPort, c.Holder);

    EXPECT_EQ(ReadControllerByte(0), c.Status);
    EXPECT_EQ(qorvel_usb::UsbBackend().Unreachable(0), !c.ReachesBoard);
    EXPECT_EQ(HoldCore(0), c.Status);
    EXPECT_EQ(qorvel_usb::UsbBackend().Unreachable(0), !c.ReachesBoard);
    EXPECT_EQ(bus_.Board(kPort).Transfers(), c.ReachesBoard ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldInterface, testing::ValuesIn(kHolders),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UsbfsTest, LookHoldsTheInterfaceForItsTransferAndAnUpdateUntilTheNextScan)
{
    bus_.Plug(kPort, rack::presets::OldStyle());
    ASSERT_EQ(GetDevices(), 1u);

    EXPECT_EQ(ReadControllerByte(0), kStatusSuccess);
    EXPECT_FALSE(bus_.InterfaceClaimed(kPort));

    EXPECT_EQ(HoldCore(0), kStatusSuccess);
    EXPECT_TRUE(bus_.InterfaceClaimed(kPort));
    EXPECT_EQ(ReadControllerByte(0), kStatusSuccess);
    EXPECT_TRUE(bus_.InterfaceClaimed(kPort));

    ASSERT_EQ(GetDevices(), 1u);
    EXPECT_FALSE(bus_.InterfaceClaimed(kPort));
}

TEST_F(UsbfsTest, UpdateSessionHoldsABoardAKernelDriverHadAndASecondUpdaterSendsNothing)
{
    bus_.Plug(kPort, rack::presets::OldStyle());
    bus_.HoldInterface(kPort, InterfaceHolder::KernelDriver);
    std::ostringstream notices;
    qorvel_usb::UsbSession first(notices);
    qorvel_usb::UsbSession second(notices);
    ASSERT_EQ(first.ConnectedDevices(), 1u);
    ASSERT_EQ(second.ConnectedDevices(), 1u);
    const VendorSetup cpucs{FX2_REQ_RAM, fx2::reg::CPUCS, 0};
    const std::uint8_t hold = fx2::reg::CPUCS_8051RES;

    ASSERT_EQ(first.VendorWrite(0, cpucs, {&hold, 1}), kStatusSuccess);
    EXPECT_EQ(bus_.HolderOf(kPort), InterfaceHolder::Nobody);
    EXPECT_TRUE(bus_.InterfaceClaimed(kPort));
    EXPECT_EQ(bus_.UnguardedUnbinds(kPort), 0u) << "the driver was unbound before the claim, so that another "
                                                   "program could have claimed the board in between";
    const unsigned reached = bus_.Board(kPort).Transfers();

    std::uint8_t controllerByte = 0;
    std::int32_t received = 0;
    EXPECT_EQ(second.VendorWrite(0, cpucs, {&hold, 1}), kStatusBusy);
    EXPECT_EQ(second.VendorRead(0, {FX2_REQ_RAM, fx2::reg::USBCS, 0}, {&controllerByte, 1}, received), kStatusBusy);
    EXPECT_TRUE(second.Unreachable(0));
    EXPECT_EQ(bus_.Board(kPort).Transfers(), reached);

    // The first session ends with its scan: the driver gets the board back, and the second
    // updater may have it now.
    ASSERT_EQ(first.ConnectedDevices(), 1u);
    EXPECT_FALSE(bus_.InterfaceClaimed(kPort));
    EXPECT_EQ(bus_.HolderOf(kPort), InterfaceHolder::KernelDriver);
    EXPECT_EQ(second.VendorWrite(0, cpucs, {&hold, 1}), kStatusSuccess);
    EXPECT_EQ(bus_.Board(kPort).Transfers(), reached + 1);
    ASSERT_EQ(second.ConnectedDevices(), 1u);
    EXPECT_EQ(bus_.HolderOf(kPort), InterfaceHolder::KernelDriver);
}

} // namespace
} // namespace usbfs
