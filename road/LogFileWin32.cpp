// SPDX-License-Identifier: MIT
#include "LogFile.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::string ErrorText(const char* what, DWORD error)
{
    return std::string(what) + " (Windows error " + std::to_string(error) + ")";
}

// Creates each missing folder of `folder`, outermost first; they inherit the user's own access
// rules from %LOCALAPPDATA%. Something else in the way makes the open fail afterwards.
void MakeFolders(const std::filesystem::path& folder)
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
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// Whether the file's last byte is not a line break: a record a full disk cut short, which the
// next record must not be glued onto. A byte that cannot be read counts as a line's end.
bool EndsMidLine(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return false;
    OVERLAPPED at{};
    const ULONGLONG last = size.QuadPart - 1;
    at.Offset = static_cast<DWORD>(last);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = '\n';
    DWORD read = 0;
    return ReadFile(file, &byte, 1, &read, &at) && read == 1 && byte != '\n';
}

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
    MakeFolders(file.parent_path());
    // A link or junction at its place is opened as itself, not followed, and then refused.
    const Handle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    if (handle.Get() == INVALID_HANDLE_VALUE)
        return ErrorText("cannot open it", GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.Get(), &information))
        return ErrorText("cannot examine it", GetLastError());
    if (GetFileType(handle.Get()) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return "not a regular file";
    // One write of the whole record, so that a second updater's record is never spliced into it.
    std::string record = EndsMidLine(handle.Get()) ? "\n" : "";
    record += line;
    DWORD written = 0;
    if (!WriteFile(handle.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr))
        return ErrorText("cannot write to it", GetLastError());
    if (written < record.size())
        return "cannot write to it: only " + std::to_string(written) + " of " + std::to_string(record.size()) +
               " bytes fitted";
    return std::nullopt;
}
