// SPDX-License-Identifier: MIT
// The window's texts for the Qt window, and how its memo shows one.
#pragma once

#include "UpdateFailureText.h"
#include "WindowTextsCore.h"

#include <QString>

class QPlainTextEdit;

using window::kCorruptBoardText;
using window::kNewBoardsOnlyText;
using window::kNoBoardText;
using window::kOldBoardText;
using window::kRetryingText;
using window::kUpdatedText;
using window::kUpdatingText;

// Replaces the memo's whole text; each CR LF pair is one line break.
void ShowText(QPlainTextEdit& memo, const QString& text);
