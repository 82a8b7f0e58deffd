// SPDX-License-Identifier: MIT
// Device advice a test sets by hand, installed for the lifetime of the object.
#pragma once

#include "DeviceAdvice.h"

#include <set>
#include <string>
#include <vector>

namespace window {

class FakeAdvice : public DeviceAdvice {
public:
    FakeAdvice() { SetDeviceAdvice(this); }
    ~FakeAdvice() override { SetDeviceAdvice(nullptr); }
    FakeAdvice(const FakeAdvice&) = delete;
    FakeAdvice& operator=(const FakeAdvice&) = delete;

    std::string Notice() override { return notice; }
    bool Unreachable(std::uint32_t device) override
    {
        asked.push_back(device);
        return unreachable.count(device) != 0;
    }

    std::string notice;
    std::set<std::uint32_t> unreachable;
    std::vector<std::uint32_t> asked;  // the devices Unreachable was asked about
};

} // namespace window
