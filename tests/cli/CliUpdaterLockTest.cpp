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
    std::string name;
    std::vector<std::string_view> arguments;
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdaterLockTaken : public CliOnRack, public testing::WithParamInterface<LockCase> {};

TEST_P(UpdaterLockTaken, RefusesBeforeTheFirstCallToTheLibrary)
{
    rack.plug(0, rack::presets::oldStyle());
    CountingLock taken(false);
    program.Lock = &taken;

    EXPECT_EQ(run(GetParam().arguments), kExitSomeFailed);

    EXPECT_EQ(taken.tries, 1);
    EXPECT_TRUE(rack.log().empty()) << "the boards were asked something";
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), std::string("kv4810-idupdate: ") + kAnotherUpdaterText + "\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, UpdaterLockTaken,
                         testing::Values(LockCase{"UpdateIndex", {"--update", "0"}},
                                         LockCase{"UpdateAll", {"--update", "all", "--force"}},
                                         LockCase{"Watch", {"--watch", "--count", "1"}}),
                         [](const auto& info) { return info.param.name; });

class UpdaterLockFree : public CliOnRack {};

TEST_F(UpdaterLockFree, IsHeldThroughTheUpdateAndGivenBack)
{
    rack.plug(0, rack::presets::oldStyle());
    CountingLock free(true);
    program.Lock = &free;

    EXPECT_EQ(run({"--update", "0"}), kExitSuccess);

    EXPECT_EQ(free.tries, 1);
    EXPECT_EQ(free.held, 0);
    EXPECT_EQ(outLines().front(), "index 0 (bus 0 port 1): updated");
}

TEST_F(UpdaterLockFree, ListingNeedsNone)
{
    rack.plug(0, rack::presets::oldStyle());
    CountingLock taken(false);
    program.Lock = &taken;

    EXPECT_EQ(run({"--list"}), kExitSuccess);

    EXPECT_EQ(taken.tries, 0);
}

} // namespace
