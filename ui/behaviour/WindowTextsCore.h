// SPDX-License-Identifier: MIT
// Every text the window shows in its memo and label, but for a failed update's, which the
// command line prints too (UpdateFailureText.h).
#pragma once

#include <cstdint>
#include <string>

namespace window {

inline constexpr char kNoBoardText[] = "No old-style KV-4810 detected.";
inline constexpr char kCorruptBoardText[] = "Corrupted KV-4810 detected, click Update to update/fix its ID.";
inline constexpr char kOldBoardText[] = "Old-style KV-4810 detected, click Update to update its ID.";
inline constexpr char kNewBoardsOnlyText[] =
    "Only new-style KV-4810 detected. You can rewrite the new ID if you like, by clicking Update.";

inline constexpr char kUpdatingText[] = "Updating ID...";
inline constexpr char kRetryingText[] = "Error, retrying...";
inline constexpr char kUpdatedText[] =
    "The board's ID has been updated!\r\n\r\nUnplug it and plug it back in to allow Windows to detect it.";

// What each light means, for assistive tools.
inline constexpr char kReadyLightName[] = "Ready: boards detected";
inline constexpr char kNoBoardLightName[] = "No board";
inline constexpr char kUpdatingLightName[] = "Updating";
inline constexpr char kUpdatedLightName[] = "Done: the ID has been updated";
inline constexpr char kFailedLightName[] = "Failed";

inline constexpr char kDetectedLabel[] = "Detected";
inline constexpr char kNoneDetectedLabel[] = "None Detected";

// The notice after an update would not write the board at `device`, whose EEPROM holds `holds`:
// why, and how a board known to be a KV-4810 is written, with the command of `program`.
std::string NotWrittenNotice(std::uint32_t device, const std::string& holds, const std::string& program);

// The memo after that refusal: the board was not written, and why.
std::string NotWrittenText(const std::string& holds);

inline constexpr char kWriteQuestionCaption[] = "Write this board?";
// Whether the refused board, whose EEPROM holds `holds`, is a KV-4810 that should get the new
// identity. It names the board by its USB `location`; where the device library cannot say
// (empty), it says the answer holds only while no other board reports the same product ID.
std::string WriteQuestion(const std::string& location, const std::string& holds);

// The memo when a Yes could not be taken for the board asked about: it left, moved, or (where
// the library cannot say where boards are) another board reporting its product ID is plugged in.
std::string NotConfirmedText(const std::string& location);

} // namespace window
