// SPDX-License-Identifier: MIT
#include "NoDacOverride.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace usbfs {

namespace {

// Thread capabilities through the raw calls: glibc has no wrapper, and libcap is not needed
// for two bits. Pid 0 is the calling thread.
__user_cap_header_struct Header()
{
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

bool SetCapabilities(const __user_cap_data_struct* data)
{
    auto head = Header();
    return ::syscall(SYS_capset, &head, data) == 0;
}

constexpr __u32 Bit(int capability)
{
    return __u32{1} << capability;
}

} // namespace

NoDacOverride::NoDacOverride()
{
    auto head = Header();
    if (::syscall(SYS_capget, &head, saved_) != 0)
        throw std::runtime_error(std::string("capget: ") + std::strerror(errno));
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    std::memcpy(reduced, saved_, sizeof reduced);
    reduced[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
    if (!SetCapabilities(reduced))
        throw std::runtime_error(std::string("capset: ") + std::strerror(errno));
}

// Raising an effective set back within the permitted one does not fail.
NoDacOverride::~NoDacOverride()
{
    SetCapabilities(saved_);
}

} // namespace usbfs
