// SPDX-License-Identifier: MIT
#include "DeviceFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

struct IdentityCase {
    std::uint16_t VendorId;
    std::uint16_t ProductId;
    bool IsBoard;
};

void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << std::hex << c.VendorId << ':' << c.ProductId;
}

class DeviceFilterTest : public testing::TestWithParam<IdentityCase> {};

TEST_P(DeviceFilterTest, AcceptsExactlyTheBoardIdentities)
{
    const IdentityCase& c = GetParam();
    EXPECT_EQ(qorvel_usb::IsBoardIdentity(c.VendorId, c.ProductId), c.IsBoard);
}

INSTANTIATE_TEST_SUITE_P(
    Identities, DeviceFilterTest,
    testing::Values(
        IdentityCase{0x04B4, 0x8613, true}, // bare controller
        IdentityCase{0x2E61, 0xD107, true}, // new-style
        IdentityCase{0x1234, 0x5107, true}, // old-style, any vendor
        IdentityCase{0x04B4, 0x5107, true}, IdentityCase{0x0000, 0x5107, true}, IdentityCase{0xFFFF, 0x5107, true},
        IdentityCase{0x2E61, 0x8613, false}, // controller ID under the new vendor
        IdentityCase{0x04B4, 0xD107, false}, // new product under the controller's vendor
        IdentityCase{0x1234, 0xD107, false}, IdentityCase{0x04B4, 0x8614, false}, // neighbours of the real IDs
        IdentityCase{0x2E61, 0xD106, false}, IdentityCase{0x1234, 0x5106, false},
        IdentityCase{0x04B4, 0x1004, false},                                      // another Cypress part
        IdentityCase{0x2E61, 0x0000, false}, IdentityCase{0x1D6B, 0x0002, false}, // a root hub
        IdentityCase{0x0000, 0x0000, false}, IdentityCase{0x8613, 0x04B4, false}, // vendor and product swapped
        IdentityCase{0xD107, 0x2E61, false}));

// New-style boards are listed but never opened: the scan takes their product ID from sysfs
// and sends them nothing, so the udev rule leaves them closed.
TEST(DeviceFilterOpened, OpensOldStyleBoardsAndTheBareControllerOnly)
{
    EXPECT_TRUE(qorvel_usb::IsOpenedIdentity(0x04B4, 0x8613));
    EXPECT_TRUE(qorvel_usb::IsOpenedIdentity(0x1234, 0x5107));
    EXPECT_FALSE(qorvel_usb::IsOpenedIdentity(0x2E61, 0xD107));
    EXPECT_FALSE(qorvel_usb::IsOpenedIdentity(0x04B4, 0x1004));
}

} // namespace
