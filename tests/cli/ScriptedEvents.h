// SPDX-License-Identifier: MIT
// Hands --watch a device library's hot-plug events, and calls the script at each of the watch's
// waits for them (the n-th wait with n = 1, 2, ...), in the watch's own thread, between its
// scans: as a person plugging boards while the station waits. The script is told whether the
// wait before ended on an event, and returns whether the change it made is heard; false loses
// the events heard so far, as dropped ones would be.
#pragma once

#include "Backend.h"

#include <functional>
#include <memory>

class ScriptedEvents : public BoardEvents {
public:
    using Script = std::function<bool(unsigned wait, bool lastWaitHeard)>;

    ScriptedEvents(std::unique_ptr<BoardEvents> library, Script script)
        : library_(std::move(library)), script_(std::move(script))
    {
    }

    bool WaitForChange(std::chrono::milliseconds timeout) override
    {
        if (!script_(++waits_, heard_))
            library_->WaitForChange(std::chrono::milliseconds{0});
        heard_ = library_->WaitForChange(timeout);
        return heard_;
    }

private:
    std::unique_ptr<BoardEvents> library_;
    Script script_;
    unsigned waits_ = 0;
    bool heard_ = false;
};

// The backend `Library` with its hot-plug events under `script`, for the program of --watch.
template <typename Library>
class WithScriptedEvents : public Library {
public:
    explicit WithScriptedEvents(ScriptedEvents::Script script) : script_(std::move(script)) {}
    std::unique_ptr<BoardEvents> StartEvents() const override
    {
        return std::make_unique<ScriptedEvents>(Library::StartEvents(), script_);
    }

private:
    ScriptedEvents::Script script_;
};
