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
    BootHeader Before;
    BootHeader After;
};

class TapOnABoard : public testing::Test {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, rack::presets::CorruptErasedHeader(rack::HelperFirmware(), sim::k24C64));
        tap_ = std::make_unique<EepromTap>(rack_.Board(kDevice),
                                           [this](const BootHeader& before, const BootHeader& after) {
                                               cycles_.push_back({before, after});
                                           });
        tap_->Attach();
    }
    void TearDown() override { rack_.RemoveAll(); }

    std::uint32_t WriteHeader()
    {
        return GenericVendorWrite(kDevice, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, IDHeader.size(), IDHeader.data());
    }
    BootHeader Header() { return HeaderOf(rack_.Eeprom(kDevice)); }

    rack::BoardRack& rack_ = rack::TheRack();
    std::vector<Cycle> cycles_;
    std::unique_ptr<EepromTap> tap_;
};

TEST_F(TapOnABoard, SeesTheFirmwareClearTheMarkerFirstAndWriteItLast)
{
    ASSERT_EQ(WriteHeader(), kStatusSuccess);

    ASSERT_EQ(cycles_.size(), 3u);
    EXPECT_EQ(cycles_.front().After, WithClearedMarker(kErased));
    EXPECT_EQ(cycles_.back().Before, kWipedNew);
    EXPECT_EQ(cycles_.back().After, IDHeader);
    EXPECT_EQ(tap_->Cycles(), 3u);
}

TEST_F(TapOnABoard, APlannedPowerCutHitsItsCycle)
{
    tap_->Schedule({EepromTap::Fault::PowerCut, 3, {}});

    EXPECT_EQ(WriteHeader(), kStatusNoDevice);

    EXPECT_FALSE(rack_.Present(kDevice));
    EXPECT_EQ(Header(), kWipedNew);
}

TEST_F(TapOnABoard, SilenceAsACycleBeginsLetsItsWriteLandButFailsTheRequest)
{
    tap_->Schedule({EepromTap::Fault::SilenceAsCycleBegins, 2, {}});

    EXPECT_EQ(WriteHeader(), kStatusPipe);

    EXPECT_EQ(Header(), kWipedNew);
}

TEST_F(TapOnABoard, SilenceFromTheStartWritesNothing)
{
    tap_->Schedule({EepromTap::Fault::SilenceOnceCycleIsOver, 0, {}});

    EXPECT_NE(WriteHeader(), kStatusSuccess);

    EXPECT_TRUE(cycles_.empty());
    EXPECT_EQ(Header(), kErased);
}

} // namespace
