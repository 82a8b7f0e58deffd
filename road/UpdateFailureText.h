// SPDX-License-Identifier: MIT
// What a failed update says, in the window's memo and on the command line's line alike.
#pragma once

#include "IDProgram.h"

#include <string>

inline constexpr char kRetryGuidance[] = "; click Update again to retry, or contact the factory for assistance.";

// What failed, in the words that start the text after a second failed update: "Error 5 on write".
std::string UpdateFailureStep(const UpdateResult& result);

// The window's text after a second failed update: what failed, then the guidance.
std::string UpdateFailureText(const UpdateResult& result);
