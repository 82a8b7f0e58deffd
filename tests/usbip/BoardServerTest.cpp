// SPDX-License-Identifier: MIT
// kv4810-board-server's rack behind the USB/IP server: boards are offered while they are on the
// bus, with the identity a host enumerating them now reads, and leave when they are pulled.
#include "BoardServer.h"
#include "HelperFirmware.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class BoardServerTest : public ::testing::Test {
protected:
    boardserver::BoardServer boards_{0, false, rack::HelperFirmware()};
};

TEST_F(BoardServerTest, OffersBoardsWhileTheyAreOnTheBus)
{
    ASSERT_EQ(boards_.Command("plug 0 old"), "ok");
    ASSERT_EQ(boards_.Command("plug 2 already-new 24c64"), "ok");
    EXPECT_THAT(boards_.Track(), ElementsAre("offered 0 1-1 0547:5107", "offered 2 1-3 2e61:d107"));
    EXPECT_THAT(boards_.Track(), IsEmpty());

    ASSERT_EQ(boards_.Command("unplug 0"), "ok");
    EXPECT_THAT(boards_.Track(), ElementsAre("left 0 1-1"));
    ASSERT_EQ(boards_.Command("replug 0"), "ok");
    EXPECT_THAT(boards_.Track(), ElementsAre("offered 0 1-1 0547:5107"));
    ASSERT_EQ(boards_.Command("remove 2"), "ok");
    EXPECT_THAT(boards_.Track(), ElementsAre("left 2 1-3"));
}

// A host that enumerates a board anew reads the descriptors of what runs on it now: the helper
// repeats the identity the board came up with, whatever the EEPROM holds since.
TEST_F(BoardServerTest, ABoardRunningTheHelperKeepsTheIdentityItCameUpWith)
{
    ASSERT_EQ(boards_.Command("plug 1 new"), "ok");
    ASSERT_EQ(boards_.Command("plug 2 corrupt 24c64"), "ok");
    ASSERT_EQ(boards_.Command("plug 3 corrupt-zero"), "ok");
    EXPECT_THAT(boards_.Track(),
                ElementsAre("offered 1 1-2 0547:5107", "offered 2 1-3 0547:5107", "offered 3 1-4 04b4:8613"));
}

TEST_F(BoardServerTest, RefusesMalformedCommands)
{
    const char* const refused[] = {"plug 0 shiny",
                                   "plug 0 old 24c99",
                                   "plug 32 old",
                                   "plug",
                                   "fly 0",
                                   "unplug-at 0 many",
                                   "replug 5",
                                   "stall 0 0x1ff",
                                   "stall 0 -1",
                                   "stall 0",
                                   "unplug-at 0 -1",
                                   "unplug-at 0 0",
                                   "unplug-at 0 2x",
                                   "plug 1x old",
                                   "plug -1 old",
                                   "plug 0 old 24c02 x",
                                   "unplug 0 now",
                                   "plug 0x20 old",
                                   "unplug-at 0 4294967296"};
    for (const char* command : refused)
        EXPECT_THAT(boards_.Command(command), ::testing::StartsWith("error: ")) << command;
    EXPECT_THAT(boards_.Track(), IsEmpty());
}

TEST_F(BoardServerTest, TakesEveryValueItsCommandsAllow)
{
    ASSERT_EQ(boards_.Command("plug 0x1f old"), "ok");
    for (const char* command :
         {"stall 31 0xff", "stall 31 0", "stall 31 162", "unplug-at 31 1", "unplug-at 31 4294967295"})
        EXPECT_EQ(boards_.Command(command), "ok") << command;
    EXPECT_THAT(boards_.Track(), ElementsAre("offered 31 1-32 0547:5107"));
}

} // namespace
