// SPDX-License-Identifier: MIT
// A program of this build left running beside a test, as a second updater would be: a console
// twin's --watch station, say. Its output goes to a file of its own; it is ended with the test.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

class BackgroundProgram {
public:
    // Starts `program` with `arguments` and the simulated boards of `rack`.
    BackgroundProgram(const std::filesystem::path& program, const std::wstring& arguments, const std::string& rack);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Waits until its standard output or error holds `text`; false after `timeout`.
    bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Ends it at once, as a crash or Task Manager would.
    void Kill();

private:
    std::filesystem::path output_;
    PROCESS_INFORMATION process_{};
};
