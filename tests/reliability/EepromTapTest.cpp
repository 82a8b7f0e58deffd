// SPDX-License-Identifier: MIT
// The tap on a board running our firmware: it sees each write cycle of a header write, and a
// power cut or silence it plans lands where planned; without that the matrix would test less
// than it claims.
#include "EepromTap.h"

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "QORVEL.h"
#include "SimDevices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned kDevice = 1;
const BootHeader kErased{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const BootHeader kWipedNew = WithClearedMarker(IDHeader);

struct Cycle {
    BootHeader before;
    BootHeader after;
};

class TapOnABoard : public testing::Test {
protected:
    void SetUp() override
    {
        rack.removeAll();
        rack.plug(kDevice, rack::presets::corruptErasedHeader(rack::HelperFirmware(), sim::k24C64));
        tap =
            std::make_unique<EepromTap>(rack.board(kDevice), [this](const BootHeader& before, const BootHeader& after) {
                cycles.push_back({before, after});
            });
        tap->attach();
    }
    void TearDown() override { rack.removeAll(); }

    std::uint32_t writeHeader()
    {
        return GenericVendorWrite(kDevice, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, IDHeader.size(), IDHeader.data());
    }
    BootHeader header() { return HeaderOf(rack.eeprom(kDevice)); }

    rack::BoardRack& rack = rack::theRack();
    std::vector<Cycle> cycles;
    std::unique_ptr<EepromTap> tap;
};

TEST_F(TapOnABoard, SeesTheFirmwareClearTheMarkerFirstAndWriteItLast)
{
    ASSERT_EQ(writeHeader(), kStatusSuccess);

    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles.front().after, WithClearedMarker(kErased));
    EXPECT_EQ(cycles.back().before, kWipedNew);
    EXPECT_EQ(cycles.back().after, IDHeader);
    EXPECT_EQ(tap->cycles(), 3u);
}

TEST_F(TapOnABoard, APlannedPowerCutHitsItsCycle)
{
    tap->plan({EepromTap::Fault::PowerCut, 3, {}});

    EXPECT_EQ(writeHeader(), kStatusNoDevice);

    EXPECT_FALSE(rack.present(kDevice));
    EXPECT_EQ(header(), kWipedNew);
}

TEST_F(TapOnABoard, SilenceAsACycleBeginsLetsItsWriteLandButFailsTheRequest)
{
    tap->plan({EepromTap::Fault::SilenceAsCycleBegins, 2, {}});

    EXPECT_EQ(writeHeader(), kStatusPipe);

    EXPECT_EQ(header(), kWipedNew);
}

TEST_F(TapOnABoard, SilenceFromTheStartWritesNothing)
{
    tap->plan({EepromTap::Fault::SilenceOnceCycleIsOver, 0, {}});

    EXPECT_NE(writeHeader(), kStatusSuccess);

    EXPECT_TRUE(cycles.empty());
    EXPECT_EQ(header(), kErased);
}

} // namespace
