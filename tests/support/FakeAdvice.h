// SPDX-License-Identifier: MIT
// Device advice a test sets by hand, for the backend of the program under test.
#pragma once

#include "Backend.h"

#include <memory>

#include <set>
#include <string>
#include <vector>

namespace window {

class FakeAdvice : public DeviceAdvice {
public:
    std::string Notice() override { return notice; }
    bool Unreachable(std::uint32_t device) override
    {
        asked.push_back(device);
        return unreachable.count(device) != 0;
    }
    void ConfirmBoard(std::uint32_t device) override { confirmed.push_back(device); }

    std::string notice;
    std::set<std::uint32_t> unreachable;
    std::vector<std::uint32_t> asked;     // the devices Unreachable was asked about
    std::vector<std::uint32_t> confirmed; // the devices the user vouched for, in order
};

// Gives `backend` a FakeAdvice, which lives as long as the backend holds it.
inline FakeAdvice& GiveFakeAdvice(Backend& backend)
{
    auto advice = std::make_shared<FakeAdvice>();
    backend.Advice = advice;
    return *advice;
}

} // namespace window
