// SPDX-License-Identifier: MIT
// Device indices through libusb: each board keeps its index while it stays at its port, even
// when it re-enumerates there under another identity; a freed index goes to the next newcomer.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "QORVEL.h"

namespace usbfs {
namespace {

// The product ID the library reports at `index`, or the status it fails with.
struct Answer {
    std::uint32_t Status;
    std::uint32_t ProductId;

    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* os)
{
    *os << "status " << answer.Status << ", product 0x" << std::hex << answer.ProductId;
}

Answer At(std::uint32_t index)
{
    Answer answer{0, 0};
    answer.Status = QueryDeviceInfo(index, &answer.ProductId, nullptr, nullptr, nullptr, nullptr);
    return answer;
}

constexpr Answer kOld{kStatusSuccess, board::kOldProductId};
constexpr Answer kNew{kStatusSuccess, board::kNewProductId};
constexpr Answer kBare{kStatusSuccess, FX2_DEFAULT_PRODUCT_ID};

class DeviceIndices : public UsbfsTest {
protected:
    // Three boards told apart by their product IDs, plugged out of port order.
    void PlugThree()
    {
        bus_.Plug(7, rack::presets::AlreadyNew());
        bus_.Plug(2, rack::presets::OldStyle());
        bus_.Plug(5, rack::presets::CorruptZeroFirstByte(helper_));
    }

    const sim::FirmwareImage helper_ = rack::HelperFirmware();
};

TEST_F(DeviceIndices, FollowPortOrderAndStayWhileConnected)
{
    PlugThree();

    for (int listing = 0; listing < 3; ++listing) {
        ASSERT_EQ(GetDevices(), 0b111u);
        EXPECT_EQ(At(0), kOld);
        EXPECT_EQ(At(1), kBare);
        EXPECT_EQ(At(2), kNew);
    }
    EXPECT_EQ(At(3), (Answer{kStatusNotFound, 0}));
}

TEST_F(DeviceIndices, OthersKeepTheirsWhenOneLeavesAndTheLowestFreeIsReused)
{
    PlugThree();
    ASSERT_EQ(GetDevices(), 0b111u);

    bus_.Unplug(5);
    EXPECT_EQ(At(1), (Answer{kStatusNoDevice, 0}));
    EXPECT_EQ(GetDevices(), 0b101u);
    EXPECT_EQ(At(0), kOld);
    EXPECT_EQ(At(1), (Answer{kStatusNotFound, 0}));
    EXPECT_EQ(At(2), kNew);

    bus_.Plug(9, rack::presets::OldStyle());
    EXPECT_EQ(GetDevices(), 0b111u);
    EXPECT_EQ(At(1), kOld);
    EXPECT_EQ(At(2), kNew);
}

// The update leaves a handle open on the old enumeration; after the replug the library must
// notice that it belongs to a device that is gone and open the new one.
TEST_F(DeviceIndices, KeptAcrossAReenumerationAtTheSamePort)
{
    bus_.Plug(1, rack::presets::AlreadyNew());
    bus_.Plug(3, rack::presets::OldStyle());
    ASSERT_EQ(GetDevices(), 0b11u);
    ASSERT_TRUE(UpdateID(1).Succeeded());

    bus_.Replug(3);

    EXPECT_EQ(GetDevices(), 0b11u);
    EXPECT_EQ(At(0), kNew);
    EXPECT_EQ(At(1), kNew);
    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    EXPECT_EQ(GenericVendorRead(1, FX2_REQ_RAM, fx2::reg::USBCS, 0, &length, &controllerByte), kStatusSuccess);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(bus_.OpenAttempts(3), 1u);
}

} // namespace
} // namespace usbfs
