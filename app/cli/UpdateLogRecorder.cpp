// SPDX-License-Identifier: MIT
#include "UpdateLogRecorder.h"

UpdateLogRecorder::UpdateLogRecorder(UpdateLog& log, Describe describe) : log_(log), describe_(std::move(describe))
{
    window::SetUpdateRecorder(this);
}

UpdateLogRecorder::~UpdateLogRecorder()
{
    window::SetUpdateRecorder(nullptr);
}

void UpdateLogRecorder::Record(std::uint32_t device, const UpdateResult& result)
{
    const LoggedBoard board = describe_(device);
    log_.Append(board.Location, board.ClassBefore, result);
}
