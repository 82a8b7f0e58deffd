// SPDX-License-Identifier: MIT
// The window's rules: the periodic scan, choosing a board, and the Update command. Each
// front end calls these from its timer and click handlers.
#pragma once

#include "WindowState.h"
#include "WindowView.h"

#include <cstddef>

namespace window {

// Makes the next scan rebuild the list, text and light.
void ForceRebuild(WindowState& state);

// The end of start-up, once the light bitmaps are made: forces the first scan to rebuild,
// starts the scan timer and scans at once, so that the window never shows an empty state.
void StartScanning(WindowView& view, WindowState& state);

// One scan cycle: does nothing while the scan is stopped; rebuilds the list, label, button
// state, text and light only when the class masks changed; passes on a changed notice.
void RunScanCycle(WindowView& view, WindowState& state);

// The user chose the device button at `position`: it becomes the selected, only bold one and
// Update takes the focus. A position past the last button selects nothing new.
void SelectDeviceButton(WindowView& view, WindowState& state, std::size_t position);

// Rewrites the ID of the selected board with the scan stopped, showing each step before it
// runs, then scans at once keeping the result's text and light, and drops the input that
// queued up meanwhile. Does nothing without a selection.
void RunUpdateCommand(WindowView& view, WindowState& state);

} // namespace window
