// SPDX-License-Identifier: MIT
// Soak of the scan cycle: thousands of cycles on a live window while boards are plugged,
// unplugged and change class at random (a fixed sequence), with the odd click on a device
// and on Update. After every cycle the list, the selection and the buttons must be sound.
#include "WindowInvariants.h"
#include "WindowProbe.h"

#include "MainUnit.h"
#include "ScriptedDevices.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

constexpr int kCycles = 2000;
constexpr std::uint32_t kIndices = 32;
constexpr int kUpdateOneIn = 150; // an Update pauses 60 ms or more

scripted::Board RandomBoard(std::mt19937& random)
{
    scripted::Board board;
    switch (random() % 7) {
    case 0: break; // old-style
    case 1:        // new-style, not replugged
        board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
        scripted::SetEepromProductId(board, board::kNewProductId);
        break;
    case 2: board.ControllerByte = HELPER_USBCS_EEPROM_BIT; break; // header erased
    case 3:                                                        // EEPROM silent
        board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
        board.EepromStatus = 9;
        break;
    case 4: board.ProductId = FX2_DEFAULT_PRODUCT_ID; break; // bare controller
    case 5: board.ProductId = 0x1234; break;                 // someone else's device
    default: board.QueryStatus = 4; break;                   // vanished before the query
    }
    return board;
}

class Soak : public testing::Test {
protected:
    void SetUp() override { devices_.Clear(); }
    void TearDown() override { devices_.Clear(); }

    // The library's boards are made afresh from the model each cycle, so its call log stays short.
    void ReplugAll()
    {
        devices_.Clear();
        for (const auto& [device, board] : population_)
            devices_.Plug(device, board);
    }

    void ChangePopulation()
    {
        for (unsigned change = random_() % 4; change > 0; --change) {
            const std::uint32_t device = random_() % kIndices;
            if (population_.contains(device) && random_() % 2 == 0)
                population_.erase(device);
            else
                population_[device] = RandomBoard(random_);
        }
    }

    static QList<QPointer<QPushButton>> Watch()
    {
        QList<QPointer<QPushButton>> buttons;
        for (QPushButton* button : DeviceButtons)
            buttons << QPointer<QPushButton>(button);
        return buttons;
    }

    static bool Listed(const QPushButton* button)
    {
        return std::find(DeviceButtons.begin(), DeviceButtons.end(), button) != DeviceButtons.end();
    }

    scripted::ScriptedDevices& devices_ = scripted::ScriptedDevices::Instance();
    std::map<std::uint32_t, scripted::Board> population_;
    std::mt19937 random_{4810};
};

TEST_F(Soak, ThousandsOfScanCyclesKeepTheListAndSelectionSound)
{
    // An Update on a bare controller with no KV-4810 identity asks whether it is one.
    const QuestionAnswerer escape(Answer::Escape);
    TForm1 form(Program{});
    form.show();
    QList<QPointer<QPushButton>> previous;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        ChangePopulation();
        ReplugAll();
        if (!DeviceButtons.empty() && random_() % 5 == 0)
            form.DeviceButtonClick(DeviceButtons[random_() % DeviceButtons.size()]);
        if (random_() % kUpdateOneIn == 0)
            form.UpdateButtonClick();
        else
            form.ScanTimeTimer();
        QCoreApplication::processEvents();

        ASSERT_EQ(WindowInvariantViolation(form), "") << "cycle " << cycle;
        // A rebuild deletes the buttons it replaces: none may linger hidden in the form.
        for (const QPointer<QPushButton>& button : previous)
            ASSERT_TRUE(button.isNull() || Listed(button.data())) << "cycle " << cycle;
        previous = Watch();
    }
}

} // namespace
