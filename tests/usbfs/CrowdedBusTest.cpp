// SPDX-License-Identifier: MIT
// More boards than device indices: the first 32 by port are listed, the library says once
// which board is left out, and that board takes the first index that comes free.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "QORVEL.h"
#include "ScanBoards.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

namespace usbfs {
namespace {

constexpr std::uint32_t kAllIndices = 0xFFFFFFFF;
constexpr unsigned kLastPort = 33;

TEST_F(UsbfsTest, ThirtyThreeBoardsListThirtyTwoAndNameTheOneLeftOutOnce)
{
    for (unsigned port = 1; port < kLastPort; ++port)
        bus_.Plug(port, rack::presets::OldStyle());
    bus_.Plug(kLastPort, rack::presets::AlreadyNew());

    testing::internal::CaptureStderr();
    const std::uint32_t first = GetDevices();
    const BoardMasks masks = ScanBoards();
    const std::string notices = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, kAllIndices);
    EXPECT_EQ(masks.OldMask, kAllIndices);
    EXPECT_EQ(std::ranges::count(notices, '\n'), 1) << notices;
    EXPECT_THAT(notices, testing::HasSubstr("bus 1 port 33 is left out"));

    bus_.Unplug(5);
    EXPECT_EQ(GetDevices(), kAllIndices);
    std::uint32_t productId = 0;
    EXPECT_EQ(QueryDeviceInfo(4, &productId, nullptr, nullptr, nullptr, nullptr), kStatusSuccess);
    EXPECT_EQ(productId, board::kNewProductId);
}

} // namespace
} // namespace usbfs
