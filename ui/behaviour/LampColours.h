// SPDX-License-Identifier: MIT
// The colours of the three lamps of the status light, for every front end: update running,
// boards found or update done, none found or update failed.
#pragma once

struct LampColour {
    int Red;
    int Green;
    int Blue;
};

inline constexpr LampColour kBlueLampColour{40, 90, 255};
inline constexpr LampColour kGreenLampColour{30, 200, 60};
inline constexpr LampColour kRedLampColour{230, 40, 30};
