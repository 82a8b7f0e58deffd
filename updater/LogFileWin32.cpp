// SPDX-License-Identifier: MIT
#include "LogFile.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::string errorText(const char* what, DWORD error)
{
    return std::string(what) + " (Windows error " + std::to_string(error) + ")";
}

// Creates each missing folder of `folder`, outermost first; they inherit the user's own access
// rules from %LOCALAPPDATA%. Something else in the way makes the open fail afterwards.
void makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        CreateDirectoryW(partial.c_str(), nullptr);
    }
}

// Closes the handle on every path out.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

std::filesystem::path DefaultLogFile()
{
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0' || !std::filesystem::path(local).is_absolute())
        return {};
    return std::filesystem::path(local) / L"kv4810-idupdate" / L"updates.log";
}

std::string_view NoLogFileReason()
{
    return "LOCALAPPDATA is not set";
}

std::optional<std::string> AppendToLogFile(const std::filesystem::path& file, std::string_view line)
{
    makeFolders(file.parent_path());
    // A link or junction at its place is opened as itself, not followed, and then refused.
    const Handle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        return errorText("cannot open it", GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information))
        return errorText("cannot examine it", GetLastError());
    if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return "not a regular file";
    while (!line.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) || written == 0)
            return errorText("cannot write to it", GetLastError());
        line.remove_prefix(written);
    }
    return std::nullopt;
}
