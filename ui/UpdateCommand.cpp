// SPDX-License-Identifier: MIT
// The Update command: rewrites the selected board's ID, retrying once, and wipes the header
// after a second failure so the board comes up as the bare controller, which can be fixed.
#include "IDProgram.h"
#include "Lamps.h"
#include "MainUnit.h"
#include "WindowTexts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {
constexpr auto kPauseBeforeRescan = std::chrono::milliseconds(20);
}

void TForm1::UpdateButtonClick()
{
    if (SelectedIndex == -1)
        return;
    {
        // The periodic scan comes back however the update ends, even by an exception.
        const auto restartScan = qScopeGuard([this] { ScanTime->start(); });
        ScanTime->stop();
        ShowLight(*LightImage, *BlueLight);
        const std::uint32_t device = DeviceButtons.at(SelectedIndex)->property(kDeviceTag).toUInt();
        ShowText(*BlurbMemo, QString::fromLatin1(kUpdatingText));
        repaint();

        UpdateResult result = UpdateID(device);
        if (!result.succeeded()) {
            ShowText(*BlurbMemo, QString::fromLatin1(kRetryingText));
            repaint();
            result = UpdateID(device);
        }
        if (result.succeeded()) {
            ShowText(*BlurbMemo, QString::fromUtf8(kUpdatedText));
            ShowLight(*LightImage, *GreenLight);
        } else {
            ShowText(*BlurbMemo, UpdateFailureText(result));
            ShowLight(*LightImage, *RedLight);
            repaint();
            EraseID(device);
        }
        KeepBlurb = true;
        LastOldMask = LastNewMask = LastCorruptMask = 1;
    }
    std::this_thread::sleep_for(kPauseBeforeRescan);
    ScanTimeTimer();
}
