// SPDX-License-Identifier: MIT
#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The XDG base directory rules: state folders we create are the user's alone.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string ErrorText(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Creates each missing folder of `folder`, outermost first. Existing folders are left as they
// are; something else in the way makes the open fail afterwards, with its own reason.
void MakeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        ::mkdir(partial.c_str(), kFolderMode);
    }
}

// Closes the descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Whether the file's last byte is not a line break: a record a full disk cut short, which the
// next record must not be glued onto. A byte that cannot be read counts as a line's end.
bool EndsMidLine(int fd, const struct stat& status)
{
    char last = '\n';
    return status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

} // namespace

std::filesystem::path DefaultLogFile()
{
    std::filesystem::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        state = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return state / "kv4810-idupdate" / "updates.log";
}

std::string_view NoLogFileReason()
{
    return "neither XDG_STATE_HOME nor HOME is set";
}

std::optional<std::string> AppendToLogFile(const std::filesystem::path& file, std::string_view line)
{
    MakeFolders(file.parent_path());
    // No blocking open of a FIFO, no following a link; fstat then tells what the name holds.
    const Descriptor fd(
        ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode));
    if (fd.Get() < 0)
        return errno == ELOOP ? "a symbolic link stands at its place" : ErrorText("cannot open it", errno);
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return ErrorText("cannot examine it", errno);
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    // One write of the whole record, so that a second updater's record is never spliced into it.
    std::string record = EndsMidLine(fd.Get(), status) ? "\n" : "";
    record += line;
    ssize_t written = 0;
    do
        written = ::write(fd.Get(), record.data(), record.size());
    while (written < 0 && errno == EINTR);
    if (written < 0)
        return ErrorText("cannot write to it", errno);
    if (static_cast<std::size_t>(written) < record.size())
        return "cannot write to it: only " + std::to_string(written) + " of " + std::to_string(record.size()) +
               " bytes fitted";
    return std::nullopt;
}
