// SPDX-License-Identifier: MIT
// A scratch %LOCALAPPDATA% for the programs a test starts, and the update log they keep there.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// %LOCALAPPDATA% of a scratch folder for the run, put back afterwards.
class LocalAppData {
public:
    LocalAppData()
        : dir_(std::filesystem::temp_directory_path() / ("kv4810-appdata-" + std::to_string(GetCurrentProcessId())))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        wchar_t saved[MAX_PATH]{};
        if (GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH) > 0)
            saved_ = saved;
        SetEnvironmentVariableW(L"LOCALAPPDATA", dir_.c_str());
    }
    ~LocalAppData()
    {
        SetEnvironmentVariableW(L"LOCALAPPDATA", saved_ ? saved_->c_str() : nullptr);
        std::filesystem::remove_all(dir_);
    }
    LocalAppData(const LocalAppData&) = delete;
    LocalAppData& operator=(const LocalAppData&) = delete;

    // The lines of the log the programs keep over the simulated QORVEL.dll, each without its time.
    std::vector<std::string> LogLines() const
    {
        std::ifstream in(dir_ / "kv4810-idupdate" / "simulated-updates.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }

    // Whether the user's own update log, the record of real boards, exists.
    bool HasUsersLog() const { return std::filesystem::exists(dir_ / "kv4810-idupdate" / "updates.log"); }

private:
    std::filesystem::path dir_;
    std::optional<std::wstring> saved_;
};
