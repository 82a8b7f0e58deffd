// SPDX-License-Identifier: MIT
// When the user's word that a board is a KV-4810, whatever its EEPROM holds, may be taken for
// that board: the window's question and --force with --at or an index give it alike.
#pragma once

#include "Backend.h"
#include "BoardListing.h"
#include "UpdateRoad.h"

#include <string>
#include <vector>

// Given for the board at the USB location the user named (`namedLocation`, empty for none), or,
// where the library cannot say where boards are (`backend`), while no other board of `boards`
// (the boards listed now) reports its product ID. Not otherwise: another process, or the window,
// may have given that index to another board since the user looked. A board that has no place
// because it is leaving does not make the places unknown.
Confirmation ConfirmationFor(const ListedBoard& board, const std::string& namedLocation,
                             const std::vector<ListedBoard>& boards, const Backend& backend);
