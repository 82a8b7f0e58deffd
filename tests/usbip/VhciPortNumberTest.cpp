// SPDX-License-Identifier: MIT
// Where a board at a given rack index goes among vhci-hcd's ports: the kernel numbers each
// controller's high-speed ports, then its super-speed ones, controller after controller, so the
// ninth high-speed port is the first of the second controller, not a super-speed port.
#include "VhciAttach.h"

#include <gtest/gtest.h>

namespace {

struct PortCase {
    unsigned HighSpeedIndex;
    unsigned PortsPerController;
    unsigned VhciPort;
};

class VhciPortNumber : public ::testing::TestWithParam<PortCase> {};

TEST_P(VhciPortNumber, SkipsEachControllersSuperSpeedPorts)
{
    EXPECT_EQ(usbip::VhciPortNumber(GetParam().HighSpeedIndex, GetParam().PortsPerController), GetParam().VhciPort);
}

INSTANTIATE_TEST_SUITE_P(Ports, VhciPortNumber,
                         ::testing::Values(PortCase{0, 8, 0}, PortCase{7, 8, 7}, PortCase{8, 8, 16},
                                           PortCase{15, 8, 23}, PortCase{31, 8, 55}, PortCase{4, 4, 8},
                                           PortCase{0, 1, 0}, PortCase{1, 1, 2}, PortCase{14, 15, 14},
                                           PortCase{15, 15, 30}, PortCase{31, 15, 61}));

} // namespace
