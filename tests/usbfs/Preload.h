// SPDX-License-Identifier: MIT
// umockdev's preload library must be loaded when a process starts, before anything can reach
// /sys or /dev; a program that emulates a bus calls this first thing in main().
#pragma once

namespace usbfs {

// Re-executes the program with the preload library in LD_PRELOAD unless it is loaded already
// (exits on failure), then shortens the timer slack: the preload sleeps after every emulated
// ioctl, and the default slack makes each of those sleeps tens of microseconds.
void RunWithPreload(char** argv);

} // namespace usbfs
