// SPDX-License-Identifier: MIT
#include "DeviceLocation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DescribeCase {
    qorvel_usb::DeviceLocation Location;
    std::string Text;
};

void PrintTo(const DescribeCase& c, std::ostream* out)
{
    *out << c.Text;
}

class DeviceLocationTest : public testing::TestWithParam<DescribeCase> {};

TEST_P(DeviceLocationTest, DescribesBusAndPortChain)
{
    EXPECT_EQ(qorvel_usb::Describe(GetParam().Location), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Locations, DeviceLocationTest,
                         testing::Values(DescribeCase{{1, {2}}, "bus 1 port 2"},
                                         DescribeCase{{3, {1, 4, 2}}, "bus 3 port 1.4.2"},
                                         DescribeCase{{255, {7, 7, 7, 7, 7, 7, 7}}, "bus 255 port 7.7.7.7.7.7.7"}));

} // namespace
