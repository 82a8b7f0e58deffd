// SPDX-License-Identifier: MIT
// What a test reads off the main window: which light it shows, the captions of the list.
#pragma once

#include <QStringList>

#include <ostream>

class TForm1;

enum class Light { None, Red, Green, Blue };

std::ostream& operator<<(std::ostream& os, Light light);

// Lets GoogleTest show a QString as text.
void PrintTo(const QString& text, std::ostream* os);

// The light bitmap the window shows, told apart by the lamp's centre pixel.
Light ShownLight(const TForm1& form);

// The captions of the device buttons, in list order.
QStringList DeviceCaptions();
