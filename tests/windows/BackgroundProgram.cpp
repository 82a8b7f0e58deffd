// SPDX-License-Identifier: MIT
#include "BackgroundProgram.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::filesystem::path OutputFile()
{
    static int started = 0;
    return std::filesystem::temp_directory_path() /
           ("kv4810-background-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++started) + ".txt");
}

} // namespace

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program, const std::wstring& arguments,
                                     const std::string& rack)
    : output_(OutputFile())
{
    SetEnvironmentVariableA("QORVEL_SIM_RACK", rack.c_str());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE output = CreateFileW(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                   program.parent_path().c_str(), &startup, &process_);
    CloseHandle(output);
}

BackgroundProgram::~BackgroundProgram()
{
    Kill();
    std::error_code ignored;
    std::filesystem::remove(output_, ignored);
}

bool BackgroundProgram::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        std::ifstream in(output_, std::ios::binary);
        std::ostringstream written;
        written << in.rdbuf();
        if (written.str().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void BackgroundProgram::Kill()
{
    if (process_.hProcess == nullptr)
        return;
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
}
