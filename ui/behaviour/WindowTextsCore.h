// SPDX-License-Identifier: MIT
// Every text the window shows in its memo and label.
#pragma once

#include <cstdint>
#include <string>

struct UpdateResult;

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
inline constexpr char kRetryGuidance[] = "; click Update again to retry, or contact the factory for assistance.";

inline constexpr char kDetectedLabel[] = "Detected";
inline constexpr char kNoneDetectedLabel[] = "None Detected";

// The memo text after a second failed update: what failed, then the guidance.
std::string UpdateFailureText(const UpdateResult& result);

// The notice after an update would not write the board at `device`, whose EEPROM holds `holds`:
// why, and how a board known to be a KV-4810 is written.
std::string NotWrittenNotice(std::uint32_t device, const std::string& holds);

} // namespace window
