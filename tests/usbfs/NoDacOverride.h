// SPDX-License-Identifier: MIT
// While it lives, the calling thread opens files under their permission bits even as root:
// it drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the thread's effective set, and puts
// them back at the end. A non-root thread has neither, so nothing changes for it.
#pragma once

#include <linux/capability.h>

namespace usbfs {

class NoDacOverride {
public:
    NoDacOverride();
    ~NoDacOverride();
    NoDacOverride(const NoDacOverride&) = delete;
    NoDacOverride& operator=(const NoDacOverride&) = delete;

private:
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
};

} // namespace usbfs
