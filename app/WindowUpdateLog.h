// SPDX-License-Identifier: MIT
// The window's updates in the user's update log. The class a board had before its update is
// the one the window last listed it under.
#pragma once

#include "BoardPlaces.h"
#include "UpdateLog.h"
#include "UpdateLogRecorder.h"

class WindowUpdateLog {
public:
    // Records into `log` every update road run while it lives.
    WindowUpdateLog(UpdateLog& log, BoardPlaces places);

private:
    UpdateLogRecorder recorder_;
};
