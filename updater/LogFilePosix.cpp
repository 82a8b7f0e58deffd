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

std::string errorText(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Creates each missing folder of `folder`, outermost first. Existing folders are left as they
// are; something else in the way makes the open fail afterwards, with its own reason.
void makeFolders(const std::filesystem::path& folder)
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
    int get() const { return fd_; }

private:
    int fd_;
};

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
    makeFolders(file.parent_path());
    // No blocking open of a FIFO, no following a link; fstat then tells what the name holds.
    const Descriptor fd(
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode));
    if (fd.get() < 0)
        return errno == ELOOP ? "a symbolic link stands at its place" : errorText("cannot open it", errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return errorText("cannot examine it", errno);
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    while (!line.empty()) {
        const ssize_t written = ::write(fd.get(), line.data(), line.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return errorText("cannot write to it", written < 0 ? errno : EIO);
        line.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}
