// SPDX-License-Identifier: MIT
// One program as a value: the backend it works through, where its updates are recorded, the
// lock its updates hold, its name and the notice it shows. Each main builds one and hands it to
// the window (through the window's state) or to the command line.
#pragma once

#include "Backend.h"

#include <memory>
#include <string>

class UpdateLog;
class UpdaterLock;

struct Program {
    // In --version, --help and messages, and in the commands they give: the product's own name
    // unless the program is another (the demo).
    std::string Name = "kv4810-idupdate";
    // The device library the program works through; never null. The base offers no boards.
    std::shared_ptr<::Backend> Backend = std::make_shared<::Backend>();
    UpdateLog* Log = nullptr;    // takes each update's line; null: updates are not recorded
    UpdaterLock* Lock = nullptr; // held for each update; null: none needed
    // Shown before the device library's notice, by the window at every scan and by the command
    // line before a command that reaches boards; empty for none.
    std::string Notice;
};

// The program `parts` describe, with its backend's transfers installed for the whole process
// (InstallBackend, Backend.h).
// Log and lock must outlive the program.
Program BuildProgram(Program parts);
