// SPDX-License-Identifier: MIT
// The program's window opened for a test and worked as a user would.
#pragma once

#include "Program.h"

#include <QString>

#include <memory>

class TForm1;

class WindowUnderTest {
public:
    ~WindowUnderTest();

    // Makes the window of `program` (which scans at once), shows it and waits until it is on
    // screen. The program's backend is not installed: the test program's one stays.
    TForm1& Open(const Program& program = {});
    void Close();
    TForm1& Form() { return *form_; }
    // A mouse click on Update; returns once the command has run.
    void ClickUpdate();

private:
    std::unique_ptr<TForm1> form_;
};

// One of the window's texts as its memo shows it: each CR LF pair a line break.
QString AsShown(const char* text);
