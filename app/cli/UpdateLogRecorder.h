// SPDX-License-Identifier: MIT
// Keeps the update log from the update road that the window and the command line share: each
// result goes to the log with where the board is and the class it had before the update, which
// whoever started the update tells.
#pragma once

#include "UpdateLog.h"
#include "UpdateRoad.h"

#include <functional>
#include <string>

struct LoggedBoard {
    std::string Location;
    std::string ClassBefore;
};

class UpdateLogRecorder : public window::UpdateRecorder {
public:
    using Describe = std::function<LoggedBoard(std::uint32_t device)>;

    // Installs itself as the road's recorder until it goes.
    UpdateLogRecorder(UpdateLog& log, Describe describe);
    ~UpdateLogRecorder() override;
    UpdateLogRecorder(const UpdateLogRecorder&) = delete;
    UpdateLogRecorder& operator=(const UpdateLogRecorder&) = delete;

    void Record(std::uint32_t device, const UpdateResult& result) override;

private:
    UpdateLog& log_;
    Describe describe_;
};
