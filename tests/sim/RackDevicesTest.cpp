// SPDX-License-Identifier: MIT
// The rack through the simulated device library: device masks, statuses, presets as the
// product's classification sees them, fault injection and the call log. Boards "with helper"
// run our helper firmware, which serves the EEPROM request.
#include "BoardPresets.h"
#include "BoardRack.h"
#include "CallArgumentCases.h"
#include "DeviceStatus.h"
#include "Fx2Registers.h"
#include "HelperFirmware.h"
#include "QORVEL.h"
#include "ScanBoards.h"
#include "SimDevices.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace sim;
using namespace rack;

class RackDevices : public ::testing::Test {
protected:
    RackDevices()
    {
        rack_.RemoveAll();
        rack_.RecordCalls(true);
    }
    ~RackDevices() override
    {
        rack_.RecordCalls(false);
        rack_.RemoveAll();
    }

    std::uint32_t Read(std::uint32_t device, std::uint32_t request, std::uint32_t value,
                       std::vector<std::uint8_t>& data)
    {
        std::int32_t length = static_cast<std::int32_t>(data.size());
        const std::uint32_t status = GenericVendorRead(device, request, value, 0, &length, data.data());
        data.resize(static_cast<std::size_t>(length));
        return status;
    }

    std::uint32_t ProductId(std::uint32_t device)
    {
        std::uint32_t id = 0;
        EXPECT_EQ(QueryDeviceInfo(device, &id, nullptr, nullptr, nullptr, nullptr), kStatusSuccess);
        return id;
    }

    BoardRack& rack_ = TheRack();
};

TEST_F(RackDevices, DeviceMaskFollowsPlugUnplugAndReplug)
{
    rack_.Plug(0, presets::OldStyle());
    rack_.Plug(5, presets::AlreadyNew());
    rack_.Plug(31, presets::ForeignDevice());
    EXPECT_EQ(GetDevices(), 0x80000021u);

    rack_.Unplug(5);
    EXPECT_EQ(GetDevices(), 0x80000001u);
    rack_.Replug(5);
    EXPECT_EQ(GetDevices(), 0x80000021u);
    EXPECT_EQ(ProductId(5), kNewProductId);
}

TEST_F(RackDevices, StatusesForMissingAndUnpluggedBoards)
{
    rack_.Plug(1, presets::OldStyle());
    rack_.Unplug(1);
    std::vector<std::uint8_t> data(1);
    std::uint32_t id = 0;

    EXPECT_EQ(QueryDeviceInfo(0, &id, nullptr, nullptr, nullptr, nullptr), kStatusNotFound);
    EXPECT_EQ(QueryDeviceInfo(32, &id, nullptr, nullptr, nullptr, nullptr), kStatusNotFound);
    EXPECT_EQ(QueryDeviceInfo(1, &id, nullptr, nullptr, nullptr, nullptr), kStatusNoDevice);
    EXPECT_EQ(Read(1, 0xA0, fx2::reg::USBCS, data), kStatusNoDevice);
    EXPECT_EQ(GenericVendorWrite(0, 0xA0, fx2::reg::CPUCS, 0, 1, data.data()), kStatusNotFound);
}

TEST_F(RackDevices, VendorRequestsReachTheBoard)
{
    rack_.Plug(2, presets::OldStyleWithHelper(HelperFirmware()));
    std::vector<std::uint8_t> usbcs(1);
    std::vector<std::uint8_t> eepromId(2);

    ASSERT_EQ(Read(2, 0xA0, fx2::reg::USBCS, usbcs), kStatusSuccess);
    EXPECT_EQ(usbcs[0] & 0x40, 0x40);
    ASSERT_EQ(Read(2, 0xA2, 3, eepromId), kStatusSuccess);
    EXPECT_EQ(eepromId, (std::vector<std::uint8_t>{0x07, 0x51}));
    EXPECT_EQ(Read(2, 0xA5, 0, eepromId), kStatusPipe);
}

TEST_F(RackDevices, ARenumeratingBoardIsAbsentUntilTheHostKnowsItAgainAtTheSameIndex)
{
    rack_.Plug(7, presets::OldStyleWithHelper(TestProgram("renumerating_device")));
    std::vector<std::uint8_t> data(1);
    std::uint32_t id = 0;
    EXPECT_EQ(GetDevices(), 0u) << "off the bus right after its firmware started";
    EXPECT_EQ(QueryDeviceInfo(7, &id, nullptr, nullptr, nullptr, nullptr), kStatusNoDevice);
    EXPECT_EQ(Read(7, 0xA0, fx2::reg::USBCS, data), kStatusNoDevice);

    // Each look of the host lets the board run one host gap: disconnect time, attach debounce,
    // bus reset and recovery take several.
    int looks = 1;
    while (GetDevices() == 0 && looks < 20)
        ++looks;

    EXPECT_EQ(GetDevices(), 1u << 7);
    EXPECT_GE(looks, 5);
    EXPECT_EQ(ProductId(7), 0x5678u) << "the identity from the firmware's own device descriptor";
    EXPECT_EQ(rack_.Board(7).Ids().VendorId, 0x1234);
}

struct PresetCase {
    const char* Name;
    std::function<BoardRecipe()> Make;
    std::uint32_t BoardMasks::*Mask; // null: in no mask
};

class Presets : public RackDevices, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(Presets, ClassifyAsTheProductExpects)
{
    rack_.Plug(3, GetParam().Make());
    const BoardMasks masks = ScanBoards();

    const std::uint32_t expected[3] = {
        GetParam().Mask == &BoardMasks::OldMask ? 8u : 0u,
        GetParam().Mask == &BoardMasks::NewMask ? 8u : 0u,
        GetParam().Mask == &BoardMasks::CorruptMask ? 8u : 0u,
    };
    EXPECT_EQ(masks.OldMask, expected[0]);
    EXPECT_EQ(masks.NewMask, expected[1]);
    EXPECT_EQ(masks.CorruptMask, expected[2]);
    EXPECT_EQ(rack_.ForeignRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    All, Presets,
    ::testing::Values(
        PresetCase{"OldStyle", [] { return presets::OldStyle(); }, &BoardMasks::OldMask},
        PresetCase{"OldStyleWithHelper", [] { return presets::OldStyleWithHelper(HelperFirmware()); },
                   &BoardMasks::OldMask},
        PresetCase{"OldStyleTwoByteEeprom", [] { return presets::OldStyleWithHelper(HelperFirmware(), k24C64); },
                   &BoardMasks::OldMask},
        PresetCase{"NewStyleNotReplugged", [] { return presets::NewStyleNotReplugged(HelperFirmware()); },
                   &BoardMasks::NewMask},
        PresetCase{"SilentEeprom", [] { return presets::CorruptSilentEeprom(HelperFirmware()); },
                   &BoardMasks::CorruptMask},
        PresetCase{"ErasedHeader", [] { return presets::CorruptErasedHeader(HelperFirmware(), k24C64); },
                   &BoardMasks::CorruptMask},
        PresetCase{"ZeroFirstByte", [] { return presets::CorruptZeroFirstByte(HelperFirmware()); },
                   &BoardMasks::CorruptMask},
        PresetCase{"OtherIds", [] { return presets::CorruptOtherIds(HelperFirmware()); }, &BoardMasks::CorruptMask},
        PresetCase{"AlreadyNew", [] { return presets::AlreadyNew(); }, nullptr},
        PresetCase{"Foreign", [] { return presets::ForeignDevice(); }, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// The cases every device library answers alike (tests/support/CallArgumentCases.h).
class CallArguments : public RackDevices, public ::testing::WithParamInterface<CallArgumentCase> {};

TEST_P(CallArguments, AreAnsweredAsEveryLibraryAnswersThem)
{
    rack_.Plug(0, presets::OldStyle());
    ASSERT_EQ(GetDevices(), 1u);
    RunCallArgumentCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Calls, CallArguments, ::testing::ValuesIn(CallArgumentCases()), CallArgumentCaseName);

TEST_F(RackDevices, RequestsToAForeignDeviceAreCounted)
{
    rack_.Plug(4, presets::ForeignDevice());
    std::vector<std::uint8_t> data(1);
    Read(4, 0xA0, fx2::reg::USBCS, data);
    EXPECT_EQ(rack_.ForeignRequests(), 1u);
}

// Unasked, the rack keeps no record of the calls (a station's would grow for ever), but it still
// counts what reached a foreign device.
TEST_F(RackDevices, CallsAreRecordedOnlyWhileAsked)
{
    rack_.Plug(4, presets::ForeignDevice());
    rack_.Plug(5, presets::OldStyle());
    rack_.RecordCalls(false);
    std::vector<std::uint8_t> data(1);
    for (int n = 0; n < 1000; ++n) {
        Read(4, 0xA0, fx2::reg::USBCS, data);
        ProductId(5);
    }
    EXPECT_TRUE(rack_.Log().empty());
    EXPECT_EQ(rack_.ForeignRequests(), 1000u);

    rack_.RecordCalls(true);
    ProductId(5);
    ASSERT_EQ(rack_.Log().size(), 1u);
    EXPECT_EQ(rack_.Log()[0].Call, LibraryCall::QueryDeviceInfo);
}

struct FaultCase {
    const char* Name;
    CallFault Fault;
    std::uint32_t Status;
    std::vector<std::uint8_t> Bytes; // what the read of the EEPROM's product ID returns
};

class Faults : public RackDevices, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, ApplyToTheChosenCallOnly)
{
    rack_.Plug(6, presets::OldStyleWithHelper(HelperFirmware()));
    rack_.InjectFault(6, 2, GetParam().Fault);
    std::vector<std::uint8_t> first(2);
    std::vector<std::uint8_t> second(2);

    EXPECT_EQ(Read(6, 0xA2, 3, first), kStatusSuccess);
    EXPECT_EQ(Read(6, 0xA2, 3, second), GetParam().Status);
    EXPECT_EQ(second, GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Faults,
    ::testing::Values(
        FaultCase{"FailWithStatus", {CallFault::FaultKind::FailWithStatus, kStatusIoError, 0}, kStatusIoError, {}},
        FaultCase{"ShortRead", {CallFault::FaultKind::ShortTransfer, 0, 1}, kStatusSuccess, {0x07}},
        FaultCase{"Garbled", {CallFault::FaultKind::GarbleData, 0, 0}, kStatusSuccess, {0xF8, 0xAE}},
        FaultCase{"StopAnswering", {CallFault::FaultKind::StopAnswering, 0, 0}, kStatusTimeout, {}},
        FaultCase{"Unplug", {CallFault::FaultKind::Unplug, 0, 0}, kStatusNoDevice, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RackDevices, ShortWriteDeliversOnlyPartOfTheData)
{
    rack_.Plug(7, presets::OldStyle());
    rack_.InjectFault(7, 1, {CallFault::FaultKind::ShortTransfer, 0, 2});
    const std::uint8_t bytes[4] = {1, 2, 3, 4};

    EXPECT_EQ(GenericVendorWrite(7, 0xA0, 0x1000, 0, 4, bytes), kStatusShortWrite);
    std::vector<std::uint8_t> ram(4);
    ASSERT_EQ(Read(7, 0xA0, 0x1000, ram), kStatusSuccess);
    EXPECT_EQ(ram[0], 1);
    EXPECT_EQ(ram[1], 2);
    EXPECT_NE(ram, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST_F(RackDevices, SilencedEepromMakesTheHelperStall)
{
    rack_.Plug(8, presets::OldStyleWithHelper(HelperFirmware()));
    rack_.SilenceEeprom(8);
    std::vector<std::uint8_t> data(2);
    EXPECT_EQ(Read(8, 0xA2, 3, data), kStatusPipe);
}

TEST_F(RackDevices, LogHoldsEveryCallWithArgumentsAndResult)
{
    rack_.Plug(9, presets::OldStyle());
    const std::uint8_t hold = fx2::reg::CPUCS_8051RES;
    GetDevices();
    GenericVendorWrite(9, 0xA0, fx2::reg::CPUCS, 0, 1, &hold);
    std::vector<std::uint8_t> data(1);
    Read(9, 0xA2, 3, data);

    const auto& log = rack_.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Call, LibraryCall::GetDevices);
    EXPECT_EQ(log[0].Result, 1u << 9);
    EXPECT_EQ(log[1].Call, LibraryCall::VendorWrite);
    EXPECT_EQ(log[1].Value, fx2::reg::CPUCS);
    EXPECT_EQ(log[1].Data, std::vector<std::uint8_t>{hold});
    EXPECT_EQ(log[1].Status, kStatusSuccess);
    EXPECT_EQ(log[2].Call, LibraryCall::VendorRead);
    EXPECT_EQ(log[2].Request, 0xA2u);
    EXPECT_EQ(log[2].Length, 1u);
    EXPECT_EQ(log[2].Status, kStatusPipe);
}

} // namespace
