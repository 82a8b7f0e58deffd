// SPDX-License-Identifier: MIT
// The advice for boards that refuse us names the udev rules only at an absolute, installed path:
// a path relative to wherever the user stands, or into the build machine's sources, would have
// root copy whatever file lies there into udev's rules. A user without a seat (SSH) is told of
// the group rule: the uaccess rule can never give such a login access, so applying it again
// would not help.
#include "PermissionAdvice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

TEST(PermissionAdvice, NamesTheRuleWhereTheInstallPutsIt)
{
    const std::filesystem::path rule = qorvel_usb::InstalledUdevRule();
    EXPECT_TRUE(rule.is_absolute()) << rule;
    EXPECT_EQ(rule, std::filesystem::path(KV4810_INSTALL_PREFIX) / "lib/udev/rules.d/70-kv4810.rules");
    EXPECT_THAT(qorvel_usb::NoPermissionText("1 KV-4810 board"), HasSubstr(rule.string()));
    EXPECT_THAT(qorvel_usb::NoPermissionText("1 KV-4810 board"), Not(HasSubstr(KV4810_SOURCE_DIR)));
}

const qorvel_usb::Login kAtSeat{.User = "ann", .AtSeat = true};
const qorvel_usb::Login kOverSsh{.User = "ann", .AtSeat = false};

struct RuleCase {
    const char* Name;
    const char* Rule;
    const char* Command; // the shell line the user is asked to run
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.Name;
}

const RuleCase kRules[] = {
    // Where udev reads the rule (the package, prefix /usr or /): it only needs applying; a copy
    // in /etc would shadow the package's later versions of it.
    {"Package", "/usr/lib/udev/rules.d/70-kv4810.rules",
     "\n\nsudo udevadm control --reload-rules && sudo udevadm trigger\n\n"},
    {"RootPrefix", "/lib/udev/rules.d/70-kv4810.rules",
     "\n\nsudo udevadm control --reload-rules && sudo udevadm trigger\n\n"},
    // Anywhere else udev does not look: the installed file is copied to where it does.
    {"LocalPrefix", "/usr/local/lib/udev/rules.d/70-kv4810.rules",
     "\n\nsudo cp /usr/local/lib/udev/rules.d/70-kv4810.rules /etc/udev/rules.d/ && "
     "sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"},
    {"HomePrefix", "/home/ann/.local/lib/udev/rules.d/70-kv4810.rules",
     "\n\nsudo cp /home/ann/.local/lib/udev/rules.d/70-kv4810.rules /etc/udev/rules.d/ && "
     "sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"},
};

class RuleAdvice : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleAdvice, SaysWhatToRunWithTheInstalledRule)
{
    const RuleCase& c = GetParam();
    const std::string text = qorvel_usb::NoPermissionText("2 KV-4810 boards", c.Rule, kAtSeat);
    EXPECT_EQ(text.rfind("No permission to open 2 KV-4810 boards. ", 0), 0u) << text;
    EXPECT_THAT(text, HasSubstr(std::string("udev rule ") + c.Rule));
    EXPECT_THAT(text, HasSubstr(c.Command));
    EXPECT_THAT(text, Not(HasSubstr(std::string(qorvel_usb::kStationGroup)))) << "the seat needs no group";
    EXPECT_THAT(text, testing::EndsWith("\n\nthen unplug the boards and plug them back in."));
}

INSTANTIATE_TEST_SUITE_P(Installs, RuleAdvice, testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.Name); });

const RuleCase kRulesWithoutSeat[] = {
    // Where udev reads the rules: the group rule beside the uaccess one is in force already;
    // the user only needs to be in its group.
    {"Package", "/usr/lib/udev/rules.d/70-kv4810.rules",
     "The rule /usr/lib/udev/rules.d/40-kv4810-plugdev.rules lets the group plugdev open them from any login;"
     " an administrator adds you to it with\n\n"
     "sudo adduser ann plugdev && sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"},
    // Elsewhere both rules are copied to where udev reads them.
    {"LocalPrefix", "/usr/local/lib/udev/rules.d/70-kv4810.rules",
     "\n\nsudo cp /usr/local/lib/udev/rules.d/70-kv4810.rules /usr/local/lib/udev/rules.d/40-kv4810-plugdev.rules "
     "/etc/udev/rules.d/ && sudo adduser ann plugdev && "
     "sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"},
};

class RuleAdviceWithoutSeat : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleAdviceWithoutSeat, SaysWhichGroupToJoinAndWhatToRun)
{
    const RuleCase& c = GetParam();
    const std::string text = qorvel_usb::NoPermissionText("2 KV-4810 boards", c.Rule, kOverSsh);
    EXPECT_EQ(
        text.rfind("No permission to open 2 KV-4810 boards. The udev rule " + std::string(c.Rule) +
                       " lets only the user at the seat open them, and this login has none (a remote or SSH login). ",
                   0),
        0u)
        << text;
    EXPECT_THAT(text, HasSubstr(c.Command));
    EXPECT_THAT(text, testing::EndsWith("\n\nthen log in again, and unplug the boards and plug them back in."));
}

INSTANTIATE_TEST_SUITE_P(Installs, RuleAdviceWithoutSeat, testing::ValuesIn(kRulesWithoutSeat),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
