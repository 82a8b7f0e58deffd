// SPDX-License-Identifier: MIT
// The program's window opened for a test and worked as a user would.
#pragma once

#include <QString>

#include <memory>

class TForm1;

class WindowUnderTest {
public:
    ~WindowUnderTest();

    // Makes the window (which scans at once), shows it and waits until it is on screen.
    TForm1& open();
    void close();
    TForm1& form() { return *form_; }
    // A mouse click on Update; returns once the command has run.
    void clickUpdate();

private:
    std::unique_ptr<TForm1> form_;
};

// One of the window's texts as its memo shows it: each CR LF pair a line break.
QString AsShown(const char* text);
