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
    std::uint32_t status;
    std::uint32_t productId;

    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* os)
{
    *os << "status " << answer.status << ", product 0x" << std::hex << answer.productId;
}

Answer at(std::uint32_t index)
{
    Answer answer{0, 0};
    answer.status = QueryDeviceInfo(index, &answer.productId, nullptr, nullptr, nullptr, nullptr);
    return answer;
}

constexpr Answer kOld{kStatusSuccess, board::kOldProductId};
constexpr Answer kNew{kStatusSuccess, board::kNewProductId};
constexpr Answer kBare{kStatusSuccess, FX2_DEFAULT_PRODUCT_ID};

class DeviceIndices : public UsbfsTest {
protected:
    // Three boards told apart by their product IDs, plugged out of port order.
    void plugThree()
    {
        bus.plug(7, rack::presets::alreadyNew());
        bus.plug(2, rack::presets::oldStyle());
        bus.plug(5, rack::presets::corruptZeroFirstByte(helper));
    }

    const sim::FirmwareImage helper = rack::HelperFirmware();
};

TEST_F(DeviceIndices, FollowPortOrderAndStayWhileConnected)
{
    plugThree();

    for (int listing = 0; listing < 3; ++listing) {
        ASSERT_EQ(GetDevices(), 0b111u);
        EXPECT_EQ(at(0), kOld);
        EXPECT_EQ(at(1), kBare);
        EXPECT_EQ(at(2), kNew);
    }
    EXPECT_EQ(at(3), (Answer{kStatusNotFound, 0}));
}

TEST_F(DeviceIndices, OthersKeepTheirsWhenOneLeavesAndTheLowestFreeIsReused)
{
    plugThree();
    ASSERT_EQ(GetDevices(), 0b111u);

    bus.unplug(5);
    EXPECT_EQ(at(1), (Answer{kStatusNoDevice, 0}));
    EXPECT_EQ(GetDevices(), 0b101u);
    EXPECT_EQ(at(0), kOld);
    EXPECT_EQ(at(1), (Answer{kStatusNotFound, 0}));
    EXPECT_EQ(at(2), kNew);

    bus.plug(9, rack::presets::oldStyle());
    EXPECT_EQ(GetDevices(), 0b111u);
    EXPECT_EQ(at(1), kOld);
    EXPECT_EQ(at(2), kNew);
}

// The update leaves a handle open on the old enumeration; after the replug the library must
// notice that it belongs to a device that is gone and open the new one.
TEST_F(DeviceIndices, KeptAcrossAReenumerationAtTheSamePort)
{
    bus.plug(1, rack::presets::alreadyNew());
    bus.plug(3, rack::presets::oldStyle());
    ASSERT_EQ(GetDevices(), 0b11u);
    ASSERT_TRUE(UpdateID(1).succeeded());

    bus.replug(3);

    EXPECT_EQ(GetDevices(), 0b11u);
    EXPECT_EQ(at(0), kNew);
    EXPECT_EQ(at(1), kNew);
    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    EXPECT_EQ(GenericVendorRead(1, FX2_REQ_RAM, fx2::reg::USBCS, 0, &length, &controllerByte), kStatusSuccess);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(bus.openAttempts(3), 1u);
}

} // namespace
} // namespace usbfs
