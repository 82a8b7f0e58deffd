// SPDX-License-Identifier: MIT
#include "SocketIo.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <optional>

namespace usbip {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket has something to read, the deadline (none: forever) passes, or it fails.
bool Readable(int socket, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd watched{socket, POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace

bool ReadMessage(int socket, std::span<std::uint8_t> out, FirstByte first, std::chrono::milliseconds limit)
{
    std::optional<Clock::time_point> deadline;
    if (first == FirstByte::WithinLimit)
        deadline = Clock::now() + limit;
    std::size_t done = 0;
    while (done < out.size()) {
        if (!Readable(socket, deadline))
            return false;
        const ssize_t got = ::recv(socket, out.data() + done, out.size() - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (!deadline)
            deadline = Clock::now() + limit;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool SkipBytes(int socket, std::size_t count, std::chrono::milliseconds limit)
{
    std::array<std::uint8_t, 4096> scratch{};
    const Clock::time_point start = Clock::now();
    while (count != 0) {
        const std::size_t piece = std::min(count, scratch.size());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - Clock::now());
        if (left.count() <= 0 || !ReadMessage(socket, std::span(scratch).first(piece), FirstByte::WithinLimit, left))
            return false;
        count -= piece;
    }
    return true;
}

bool WriteAll(int socket, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace usbip
