// SPDX-License-Identifier: MIT
#include "FaultMatrixCases.h"

#include "DeviceStatus.h"
#include "Eeprom24.h"
#include "VendAxes.h"

#include <set>

namespace {

using Kind = rack::CallFault::FaultKind;
using namespace std::chrono_literals;

// Faults between two load writes leave the same state (RAM partly written, the core held),
// so one write in this many stands for its neighbours.
constexpr unsigned kLoadStride = 40;
constexpr unsigned kLoadEdge = 3;

struct NamedFault {
    const char* Name;
    rack::CallFault Fault;
};

const NamedFault kWriteFaults[] = {
    {"status", {Kind::FailWithStatus, kStatusPipe}},
    {"unplug", {Kind::Unplug}},
};

const NamedFault kReadFaults[] = {
    {"status", {Kind::FailWithStatus, kStatusTimeout}},
    {"unplug", {Kind::Unplug}},
    {"nothing read", {Kind::ShortTransfer, 0, 0}},
    {"short read", {Kind::ShortTransfer, 0, 5}},
    {"garbled", {Kind::GarbleData}},
};

struct Phase {
    const char* Name;
    unsigned FirstCall; // the call before the phase's first
    std::vector<ScheduledFault> Background;
};

struct PhaseCall {
    std::string Name;
    unsigned Call; // within the phase, from 1
    bool Read;
};

std::vector<PhaseCall> AttemptCallList()
{
    std::vector<PhaseCall> calls;
    for (unsigned write : SampledLoadWrites(kLoadStride))
        calls.push_back({"load write " + std::to_string(write), write, false});
    calls.push_back({"header write", LoadWrites() + 1, false});
    calls.push_back({"read-back", LoadWrites() + 2, true});
    return calls;
}

void AddCallCases(std::vector<MatrixCase>& cases, const Phase& phase, const std::vector<PhaseCall>& calls)
{
    for (const PhaseCall& call : calls) {
        const auto& faults =
            call.Read ? std::span<const NamedFault>(kReadFaults) : std::span<const NamedFault>(kWriteFaults);
        for (const NamedFault& fault : faults) {
            MatrixCase c{std::string(phase.Name) + ", " + call.Name + ": " + fault.Name, phase.Background, {}};
            c.CallFaults.push_back({phase.FirstCall + call.Call, fault.Fault});
            cases.push_back(std::move(c));
        }
    }
}

void AddEepromCases(std::vector<MatrixCase>& cases, unsigned writeCycles)
{
    using Fault = EepromTap::Fault;
    const auto background = ThroughTheWipe();
    cases.push_back({"EEPROM silent from the start", background, {Fault::SilenceOnceCycleIsOver, 0}});
    for (unsigned cycle = 1; cycle <= writeCycles; ++cycle) {
        const std::string at = "write cycle " + std::to_string(cycle) + ": ";
        cases.push_back({at + "EEPROM silent as it begins", background, {Fault::SilenceAsCycleBegins, cycle}});
        cases.push_back({at + "EEPROM silent once it is over", background, {Fault::SilenceOnceCycleIsOver, cycle}});
        for (const sim::SimDuration into : {sim::SimDuration{0}, sim::Eeprom24::kWriteCycle / 2,
                                            sim::SimDuration{sim::Eeprom24::kWriteCycle - 1us}}) {
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(into).count();
            cases.push_back(
                {at + "power lost " + std::to_string(micros) + " us in", background, {Fault::PowerCut, cycle, into}});
        }
    }
}

} // namespace

unsigned LoadWrites()
{
    return static_cast<unsigned>(kRAMImageChunkCount) + 2;
}

unsigned AttemptCalls()
{
    return LoadWrites() + 4;
}

std::vector<ScheduledFault> ThroughTheWipe()
{
    return {{AttemptCalls(), {Kind::GarbleData}}, {2 * AttemptCalls(), {Kind::GarbleData}}};
}

std::vector<unsigned> SampledLoadWrites(unsigned stride)
{
    std::set<unsigned> writes;
    for (unsigned edge = 1; edge <= kLoadEdge; ++edge) {
        writes.insert(edge);
        writes.insert(LoadWrites() + 1 - edge);
    }
    for (unsigned write = stride; write < LoadWrites(); write += stride)
        writes.insert(write);
    return {writes.begin(), writes.end()};
}

std::vector<MatrixCase> FaultMatrixCases(unsigned writeCycles)
{
    const auto garbledFirst = std::vector<ScheduledFault>{ThroughTheWipe().front()};
    const Phase firstAttempt{"first attempt", 0, {}};
    const Phase retry{"retry", AttemptCalls(), garbledFirst};
    const Phase wipe{"wipe", 2 * AttemptCalls(), ThroughTheWipe()};

    std::vector<MatrixCase> cases;
    AddCallCases(cases, firstAttempt, AttemptCallList());
    AddCallCases(cases, retry, AttemptCallList());
    AddCallCases(cases, wipe, {{"wipe write", 1, false}});
    AddEepromCases(cases, writeCycles);
    return cases;
}
