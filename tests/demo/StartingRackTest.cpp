// SPDX-License-Identifier: MIT
// The demo starts from the rack description the simulated QORVEL.dll reads (QORVEL_SIM_RACK),
// with its standing faults and its replugs, and says what it cannot read.
#include "StartingRack.h"
#include "BackendEnvironment.h"
#include "BoardIds.h"
#include "BoardRack.h"
#include "DeviceStatus.h"
#include "IDProgram.h"
#include "SimBackend.h"
#include "SimDevices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

class StartingRackTest : public testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("QORVEL_SIM_RACK");
        rack::TheRack().RemoveAll();
    }
};

TEST_F(StartingRackTest, TakesTheSimulatedDllsRackDescription)
{
    setenv("QORVEL_SIM_RACK", "old@1:replug old@3:fail-write=9 bogus@2", 1);
    std::ostringstream problems;

    const auto starting = StartingRack(problems);
    const InstalledBackend installed(qorvel_sim::SimBackend(starting->Library()));

    EXPECT_EQ(problems.str(), "QORVEL_SIM_RACK: not a board (kind@index, index 0 to 31): bogus@2\n");
    EXPECT_EQ(GetDevices(), (1u << 1) | (1u << 3));
    EXPECT_EQ(UpdateID(3).Value(), (UpdateResult{UpdateStage::HeaderWrite, kStatusPipe}.Value()))
        << "the standing fault";
    ASSERT_TRUE(UpdateID(1).Succeeded());
    EXPECT_EQ(rack::TheRack().Board(1).Ids().ProductId, board::kOldProductId) << "replugged only at the next look";

    GetDevices();

    EXPECT_EQ(rack::TheRack().Board(1).Ids().VendorId, board::kNewVendorId) << "replugged after its header write";
    EXPECT_EQ(rack::TheRack().Board(1).Ids().ProductId, board::kNewProductId);
    EXPECT_EQ(rack::TheRack().Board(3).Ids().ProductId, board::kOldProductId) << "not set to be replugged";
}

TEST_F(StartingRackTest, WithoutADescriptionStartsWithTheDefaultRack)
{
    std::ostringstream problems;

    const auto starting = StartingRack(problems);

    EXPECT_EQ(problems.str(), "");
    EXPECT_EQ(rack::TheRack().PresentMask(), (1u << 0) | (1u << 2) | (1u << 5));
}

} // namespace
