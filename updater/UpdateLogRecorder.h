// SPDX-License-Identifier: MIT
// Keeps the update log from the update road that the window and the command line share: each
// road goes to the log with where the board was and the class it had before the update, which
// whoever started the update tells, taken before the road touches the board (a board pulled
// mid-update has no place any more).
#pragma once

#include "UpdateLog.h"
#include "UpdateRoad.h"

#include <functional>
#include <map>

class UpdateLogRecorder : public UpdateRecorder {
public:
    using Describe = std::function<LoggedBoard(std::uint32_t device)>;

    // Installs itself as the road's recorder until it goes.
    UpdateLogRecorder(UpdateLog& log, Describe describe);
    ~UpdateLogRecorder() override;
    UpdateLogRecorder(const UpdateLogRecorder&) = delete;
    UpdateLogRecorder& operator=(const UpdateLogRecorder&) = delete;

    void Starting(std::uint32_t device) override;
    void Record(std::uint32_t device, const RoadOutcome& outcome) override;

private:
    UpdateLog& log_;
    Describe describe_;
    std::map<std::uint32_t, LoggedBoard> starting_;
};
