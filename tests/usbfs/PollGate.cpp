// SPDX-License-Identifier: MIT
#include "PollGate.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace usbfs {

namespace {

// A pipe counts as full by its page-sized slots, so the gate moves one page at a time.
constexpr std::size_t kPage = 4096;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Fill(int fifo)
{
    const std::array<char, kPage> page{};
    while (::write(fifo, page.data(), page.size()) > 0) {}
    if (errno != EAGAIN)
        Fail("filling the poll gate");
}

} // namespace

PollGate::PollGate(const std::string& nodeFile)
{
    if (::unlink(nodeFile.c_str()) != 0 && errno != ENOENT)
        Fail("removing " + nodeFile);
    // Anyone may open it: whether the product may is decided by chmod, as with a udev rule.
    if (::mkfifo(nodeFile.c_str(), 0666) != 0 || ::chmod(nodeFile.c_str(), 0666) != 0)
        Fail("making " + nodeFile);
    fifo_ = ::open(nodeFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0)
        Fail("opening " + nodeFile);
    Fill(fifo_);
}

PollGate::~PollGate()
{
    ::close(fifo_);
}

void PollGate::Open()
{
    if (open_)
        return;
    std::array<char, kPage> page{};
    if (::read(fifo_, page.data(), page.size()) != static_cast<ssize_t>(page.size()))
        Fail("opening the poll gate");
    open_ = true;
}

void PollGate::Close()
{
    if (!open_)
        return;
    Fill(fifo_);
    open_ = false;
}

} // namespace usbfs
