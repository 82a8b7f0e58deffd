// SPDX-License-Identifier: MIT
// The program's icon on its windows, the one its desktop entry shows: a board whose identity is
// rewritten, not the window's status lamp.
#pragma once

#include <QIcon>

// Every size the icon theme has, from the PNGs built into the program, so that the windows
// carry the icon also where it is not installed (the build tree, another prefix).
QIcon ApplicationIcon();
