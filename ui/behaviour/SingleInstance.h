// SPDX-License-Identifier: MIT
// One running copy of the program per user on Linux, per machine on Windows. Two copies could
// drive one board at once: one holding its core in reset or reloading its RAM while the other's
// helper writes the EEPROM. The first copy owns the name below (a lock and a channel on Linux,
// named mutexes on Windows); a later start asks it to raise its window and exits.
#pragma once

namespace window {

inline constexpr char kInstanceName[] = "kv4810-idupdate";
inline constexpr char kAlreadyRunningText[] = "The KV-4810 ID updater is already running.";

} // namespace window
