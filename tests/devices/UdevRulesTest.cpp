// SPDX-License-Identifier: MIT
// The shipped udev rules must open up exactly the identities that the library opens: a board
// missing from one fails with "no permission", an extra line opens devices to users for nothing.
// The seat's rule grants through the uaccess tag alone: a mode or group would reach every member
// of that group, remote sessions too, and override other packages' rules for the bare
// controller. The opt-in rule for logins without a seat sets the group the permission advice
// names, and the mode udev gives USB devices anyway.
#include "DeviceFilter.h"
#include "PermissionAdvice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Identity = std::pair<std::optional<std::uint16_t>, std::uint16_t>;

std::vector<std::string> RuleLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> rules;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.front() != '#')
            rules.push_back(line);
    }
    return rules;
}

// The value of ATTR{attribute}=="xxxx", which sysfs spells as four lower-case hex digits.
std::optional<std::uint16_t> HexAttribute(const std::string& rule, const std::string& attribute)
{
    const std::string key = "ATTR{" + attribute + "}==\"";
    const std::size_t start = rule.find(key);
    if (start == std::string::npos)
        return std::nullopt;
    const std::string value = rule.substr(start + key.size(), 5);
    const bool wellFormed = value.size() == 5 && value[4] == '"' && value.find_first_not_of("0123456789abcdef") == 4;
    EXPECT_TRUE(wellFormed) << "bad " << attribute << " in: " << rule;
    return wellFormed ? std::optional(static_cast<std::uint16_t>(std::stoul(value, nullptr, 16))) : std::nullopt;
}

struct RuleFile {
    const char* Name;
    std::string Path;
    std::vector<std::string> Grants; // the assignments each of its lines makes
};

void PrintTo(const RuleFile& c, std::ostream* os)
{
    *os << c.Name;
}

class UdevRulesTest : public testing::TestWithParam<RuleFile> {
protected:
    std::vector<std::string> Rules() const
    {
        std::vector<std::string> lines = RuleLines(GetParam().Path);
        EXPECT_FALSE(lines.empty()) << "cannot read " << GetParam().Path;
        return lines;
    }
};

TEST_P(UdevRulesTest, CoverExactlyTheBoardIdentities)
{
    std::vector<Identity> granted;
    for (const std::string& rule : Rules()) {
        const std::optional<std::uint16_t> productId = HexAttribute(rule, "idProduct");
        ASSERT_TRUE(productId) << "rule without a product ID: " << rule;
        granted.emplace_back(HexAttribute(rule, "idVendor"), *productId);
    }

    std::vector<Identity> opened;
    for (const auto& identity : qorvel_usb::BoardIdentities()) {
        if (identity.Opened)
            opened.emplace_back(identity.VendorId, identity.ProductId);
    }

    EXPECT_THAT(granted, testing::UnorderedElementsAreArray(opened));
}

TEST_P(UdevRulesTest, EveryRuleGrantsAccessToUsbDevicesOnly)
{
    for (const std::string& rule : Rules()) {
        EXPECT_THAT(rule, testing::HasSubstr("SUBSYSTEM==\"usb\""));
        EXPECT_THAT(rule, testing::HasSubstr("ENV{DEVTYPE}==\"usb_device\""));
    }
}

// Every assignment a rule makes (key, operator and value), in order.
std::vector<std::string> Assignments(const std::string& rule)
{
    std::vector<std::string> made;
    std::size_t start = 0;
    while (start < rule.size()) {
        const std::size_t end = std::min(rule.find(", ", start), rule.size());
        const std::string term = rule.substr(start, end - start);
        if (term.find("==") == std::string::npos && term.find("!=") == std::string::npos)
            made.push_back(term);
        start = end + 2;
    }
    return made;
}

TEST_P(UdevRulesTest, EveryRuleMakesTheFilesGrantsAlone)
{
    for (const std::string& rule : Rules())
        EXPECT_THAT(Assignments(rule), testing::ElementsAreArray(GetParam().Grants)) << rule;
}

INSTANTIATE_TEST_SUITE_P(Files, UdevRulesTest,
                         testing::Values(RuleFile{"Seat", KV4810_UDEV_RULES, {"TAG+=\"uaccess\""}},
                                         // The mode udev gives every USB device when added, kept at the later events.
                                         RuleFile{"Group",
                                                  KV4810_GROUP_UDEV_RULES,
                                                  {"GROUP=\"" + std::string(qorvel_usb::kStationGroup) + "\"",
                                                   "MODE=\"0664\""}}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
