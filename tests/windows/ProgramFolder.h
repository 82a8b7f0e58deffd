// SPDX-License-Identifier: MIT
// Where the build put the programs and DLLs under test: beside the running test program.
#pragma once

#include <filesystem>

std::filesystem::path ProgramFolder();
