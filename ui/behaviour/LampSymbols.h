// SPDX-License-Identifier: MIT
// What each lamp shows inside besides its colour, for every front end, so that no one needs the
// colour to tell the lights apart: a tick on green (boards found, update done), a cross on red
// (no board, update failed), three dots on blue (update running). Each symbol is strokes in
// pixels of the designed 66-pixel lamp, drawn in white with round ends; a stroke from a point
// to itself is a dot. The lamp's centre stays clear of them, where its colour shows.
#pragma once

#include "WindowView.h"

#include <span>

struct LampStroke {
    int FromX, FromY, ToX, ToY;
};

inline constexpr int kLampSymbolWidth = 6; // the pen, in pixels of the designed lamp

inline constexpr LampStroke kTick[] = {{20, 37, 29, 46}, {29, 46, 46, 26}};
inline constexpr LampStroke kCross[] = {{25, 31, 41, 47}, {41, 31, 25, 47}};
inline constexpr LampStroke kDots[] = {{20, 38, 20, 38}, {33, 38, 33, 38}, {46, 38, 46, 38}};

inline std::span<const LampStroke> LampSymbol(window::Light light)
{
    switch (light) {
    case window::Light::Green: return kTick;
    case window::Light::Red: return kCross;
    case window::Light::Blue: break;
    }
    return kDots;
}
