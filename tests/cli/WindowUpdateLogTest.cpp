// SPDX-License-Identifier: MIT
// The window's updates reach the same update log as the command line's: for each click on Update
// the outcome line, after a begun line when the road wrote to the EEPROM, with the board's place
// and the class the window listed it under.
#include "HelperFirmware.h"
#include "MainUnit.h"
#include "SimBackend.h"
#include "SimDevices.h"
#include "UpdateLog.h"
#include "WindowUnderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(WindowUpdateLog, EachClickOnUpdateAddsOneLineWithTheListedClassAndTheResult)
{
    const fs::path dir = fs::temp_directory_path() / ("kv4810-window-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack.Plug(3, rack::presets::OldStyleWithHelper(rack::HelperFirmware()));
    std::ostringstream problems;
    UpdateLog log(dir / "updates.log", problems);

    WindowUnderTest window;
    window.Open(
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_sim::SimBackend>(), .Log = &log}));
    window.ClickUpdate();
    // Now listed as new-style, not yet replugged; the next update fails on its first request, twice.
    rack.InjectFault(3, 1, {rack::CallFault::FaultKind::FailWithStatus, 7});
    rack.InjectFault(3, 2, {rack::CallFault::FaultKind::FailWithStatus, 7});
    window.ClickUpdate();
    window.Close();

    std::ifstream in(dir / "updates.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find('\t') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "bus 0 port 4\told\tbegun\tbefore c047050751000000",
                         "bus 0 port 4\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
                         "bus 0 port 4\tnew\t2\t7\tno wipe\tbefore -\tafter -"}));
    EXPECT_EQ(problems.str(), "");
    rack.RemoveAll();
    fs::remove_all(dir);
}

} // namespace
