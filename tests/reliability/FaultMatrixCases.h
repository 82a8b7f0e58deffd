// SPDX-License-Identifier: MIT
// The cases of the fault matrix: one fault at one point of an Update command, on top of the
// background faults that lead the command to that point (a failed first attempt to reach the
// retry, two to reach the wipe).
#pragma once

#include "EepromTap.h"

#include "BoardRack.h"

#include <string>
#include <vector>

// A fault on the `call`-th library call to the board, counted from the command's first.
struct ScheduledFault {
    unsigned Call;
    rack::CallFault Fault;
};

struct MatrixCase {
    std::string Name;
    std::vector<ScheduledFault> CallFaults;
    EepromTap::Plan EepromFault;
};

// The calls of one UpdateID that runs to its end: the load's writes (hold, chunks, release), the
// road's look at the board (its product ID and the header it holds), the header write and the
// read-back, which is the attempt's last call.
unsigned LoadWrites();
unsigned AttemptCalls();

// Garbled read-backs in both attempts: the command passes through every EEPROM write it can
// make (two header writes and the wipe). A background fault that lands on a write, once an
// earlier fault has shifted the calls, changes nothing, as garbling touches only reads.
std::vector<ScheduledFault> ThroughTheWipe();

// The load writes the matrix faults: the hold and the first chunks, every `stride`-th
// write, and the last chunks with the release.
std::vector<unsigned> SampledLoadWrites(unsigned stride);

// Every library call fault at every sampled call of the first attempt, the retry and the
// wipe, and every EEPROM fault at each of `writeCycles` write cycles.
std::vector<MatrixCase> FaultMatrixCases(unsigned writeCycles);
