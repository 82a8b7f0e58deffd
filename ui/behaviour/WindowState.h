// SPDX-License-Identifier: MIT
// What the window rules remember from one handler to the next. A front end keeps one value of
// it for its window and hands it to each rule; the rules alone change it.
#pragma once

#include "Program.h"
#include "UpdatedBoards.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace window {

struct WindowState {
    // The masks of the last rebuild; 1 in all three forces the next scan to rebuild, since no
    // device index is ever in more than one class.
    std::uint32_t LastOldMask = 0;
    std::uint32_t LastNewMask = 0;
    std::uint32_t LastCorruptMask = 0;
    std::int32_t SelectedIndex = -1; // position of the selected device button, -1 for none
    bool KeepBlurb = false;          // the next rebuild leaves text and light alone
    std::string ShownNotice;         // the notice the view shows now, empty for none
    // What the EEPROM of each board an update would not write holds, by device index, for the
    // notice; kept while the board stays listed.
    std::map<std::uint32_t, std::string> Refusals;
    // The boards this window updated, listed as new-style while they stay where they were.
    UpdatedBoards Updated;
    // One-shot, like KeepBlurb: the board whose update just failed, which the next rebuild keeps
    // selected while it is listed, so that the retry the text invites writes that board again.
    std::optional<std::uint32_t> KeepSelectionOn;
    // The program the window belongs to, given at start; the rules only use it: its backend's
    // notice, places and confirmation, its own notice, its update log and its updater lock.
    ::Program Program;
};

} // namespace window
