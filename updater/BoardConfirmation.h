// SPDX-License-Identifier: MIT
// When the user's word that a board which came up as the bare controller is a KV-4810 may be
// taken for that board: the window's question and --force with --at or an index give it alike.
#pragma once

#include "BoardListing.h"
#include "UpdateRoad.h"

#include <string>
#include <vector>

// Given for a bare controller at the USB location the user named (`namedLocation`, empty for
// none), or, where the library cannot say where boards are, while it is the only bare
// controller of `boards` (the boards listed now). Not otherwise: another process, or the
// window, may have given that index to another board since the user looked.
Confirmation ConfirmationFor(const ListedBoard& board, const std::string& namedLocation,
                             const std::vector<ListedBoard>& boards);
