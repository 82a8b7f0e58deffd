// SPDX-License-Identifier: MIT
#include "UpdateLogRecorder.h"

UpdateLogRecorder::UpdateLogRecorder(UpdateLog& log, Describe describe) : log_(log), describe_(std::move(describe))
{
    SetUpdateRecorder(this);
}

UpdateLogRecorder::~UpdateLogRecorder()
{
    SetUpdateRecorder(nullptr);
}

void UpdateLogRecorder::Starting(std::uint32_t device)
{
    starting_[device] = describe_(device);
}

void UpdateLogRecorder::Record(std::uint32_t device, const RoadOutcome& outcome)
{
    const auto board = starting_.extract(device);
    log_.Append(board ? board.mapped() : describe_(device), outcome);
}
