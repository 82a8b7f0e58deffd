// SPDX-License-Identifier: MIT
// The calls of an update as the scripted library sees them, and a script that fails chosen
// attempts of it.
#pragma once

#include "ScriptedDevices.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace scripted {

bool IsHold(const Call& call);        // CPUCS <- 8051RES: the core held in reset
bool IsRelease(const Call& call);     // CPUCS <- 0: the helper firmware starts
bool IsHeaderWrite(const Call& call); // the 8-byte boot header written
bool IsWipe(const Call& call);        // the header's first byte overwritten
bool IsReadBack(const Call& call);    // the header read (back after the write, or before it)

std::size_t CountCalls(bool (*match)(const Call&));
// One wipe was sent to `device`, and nothing written to it after the wipe.
testing::AssertionResult WipedOnceAtTheEnd(std::uint32_t device);
// WipedOnceAtTheEnd when `wiped`, else no wipe sent to `device` at all.
testing::AssertionResult WipedAsTheRoadShould(std::uint32_t device, bool wiped);

// How one UpdateID attempt fails: the call that fails and the reply it gets.
struct Fault {
    bool (*At)(const Call&);
    scripted::Reply Reply;
};

// Fails the attempts as listed (one entry per UpdateID call, nullopt = no fault): the first call
// of the attempt that the fault matches gets its reply; a fault at IsReadBack fails the read after
// the attempt's header write, not the road's look before it. Before the
// first call of each attempt and before the wipe, calls `atMoment` with that call, so a test
// can read what the window showed then.
std::function<std::optional<Reply>(const Call&, std::size_t)>
FailAttempts(std::vector<std::optional<Fault>> attempts, std::function<void(const Call&)> atMoment = {});

} // namespace scripted
