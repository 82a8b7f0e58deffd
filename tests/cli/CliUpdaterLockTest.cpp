// SPDX-License-Identifier: MIT
// The updater lock a program hands the command line: --update and --watch run only while they
// hold it, from the first board to the last; --list needs none.
#include "CliOnRack.h"
#include "CommandLine.h"
#include "CountingLock.h"
#include "UpdaterLock.h"

#include <string>

namespace {

struct LockCase {
    std::string Name;
    std::vector<std::string_view> Arguments;
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.Name;
}

class UpdaterLockTaken : public CliOnRack, public testing::WithParamInterface<LockCase> {};

TEST_P(UpdaterLockTaken, RefusesBeforeTheFirstCallToTheLibrary)
{
    rack_.Plug(0, rack::presets::OldStyle());
    CountingLock taken(false);
    program_.Lock = &taken;

    EXPECT_EQ(Run(GetParam().Arguments), kExitSomeFailed);

    EXPECT_EQ(taken.Tries, 1);
    EXPECT_TRUE(rack_.Log().empty()) << "the boards were asked something";
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), std::string("kv4810-idupdate: ") + kAnotherUpdaterText + "\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, UpdaterLockTaken,
                         testing::Values(LockCase{"UpdateIndex", {"--update", "0"}},
                                         LockCase{"UpdateAll", {"--update", "all", "--force"}},
                                         LockCase{"Watch", {"--watch", "--count", "1"}}),
                         [](const auto& info) { return info.param.Name; });

class UpdaterLockFree : public CliOnRack {};

TEST_F(UpdaterLockFree, IsHeldThroughTheUpdateAndGivenBack)
{
    rack_.Plug(0, rack::presets::OldStyle());
    CountingLock free(true);
    program_.Lock = &free;

    EXPECT_EQ(Run({"--update", "0"}), kExitSuccess);

    EXPECT_EQ(free.Tries, 1);
    EXPECT_EQ(free.Held, 0);
    EXPECT_EQ(OutLines().front(), "index 0 (bus 0 port 1): updated");
}

TEST_F(UpdaterLockFree, ListingNeedsNone)
{
    rack_.Plug(0, rack::presets::OldStyle());
    CountingLock taken(false);
    program_.Lock = &taken;

    EXPECT_EQ(Run({"--list"}), kExitSuccess);

    EXPECT_EQ(taken.Tries, 0);
}

} // namespace
