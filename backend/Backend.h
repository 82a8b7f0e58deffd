// SPDX-License-Identifier: MIT
// A device library with what belongs to it, as one value: its four functions, where it says
// boards are, what it tells beyond its statuses and its hot-plug events. Each device library
// offers its own (UsbBackend.h, SimBackend.h, the maker's DLL's in QorvelDll.h); a program is
// built from one (Program.h).
#pragma once

#include "BoardEvents.h"
#include "BoardPlaces.h"
#include "DeviceAdvice.h"
#include "DeviceLibrary.h"

#include <memory>

struct Backend {
    DeviceLibrary Library; // all entries null: no boards
    BoardPlaces Places{};  // null functions: the library cannot say where boards are
    std::shared_ptr<DeviceAdvice> Advice = std::make_shared<DeviceAdvice>(); // never null
    StartBoardEvents Events; // empty where the library has no hot-plug events
};

// Makes the backend's four functions the ones QORVEL.h's call, for the whole process: the window
// code calls those by name. Building a program does it (Program.h); nothing else installs a
// device library.
void InstallBackend(const Backend& backend) noexcept;
