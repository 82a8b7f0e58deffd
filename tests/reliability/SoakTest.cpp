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

scripted::Board randomBoard(std::mt19937& random)
{
    scripted::Board board;
    switch (random() % 7) {
    case 0: break; // old-style
    case 1:        // new-style, not replugged
        board.controllerByte = HELPER_USBCS_EEPROM_BIT;
        scripted::setEepromProductId(board, board::kNewProductId);
        break;
    case 2: board.controllerByte = HELPER_USBCS_EEPROM_BIT; break; // header erased
    case 3:                                                        // EEPROM silent
        board.controllerByte = HELPER_USBCS_EEPROM_BIT;
        board.eepromStatus = 9;
        break;
    case 4: board.productId = FX2_DEFAULT_PRODUCT_ID; break; // bare controller
    case 5: board.productId = 0x1234; break;                 // someone else's device
    default: board.queryStatus = 4; break;                   // vanished before the query
    }
    return board;
}

class Soak : public testing::Test {
protected:
    void SetUp() override { devices.clear(); }
    void TearDown() override { devices.clear(); }

    // The library's boards are made afresh from the model each cycle, so its call log stays short.
    void replugAll()
    {
        devices.clear();
        for (const auto& [device, board] : population)
            devices.plug(device, board);
    }

    void changePopulation()
    {
        for (unsigned change = random() % 4; change > 0; --change) {
            const std::uint32_t device = random() % kIndices;
            if (population.contains(device) && random() % 2 == 0)
                population.erase(device);
            else
                population[device] = randomBoard(random);
        }
    }

    static QList<QPointer<QPushButton>> watch()
    {
        QList<QPointer<QPushButton>> buttons;
        for (QPushButton* button : DeviceButtons)
            buttons << QPointer<QPushButton>(button);
        return buttons;
    }

    static bool listed(const QPushButton* button)
    {
        return std::find(DeviceButtons.begin(), DeviceButtons.end(), button) != DeviceButtons.end();
    }

    scripted::ScriptedDevices& devices = scripted::ScriptedDevices::instance();
    std::map<std::uint32_t, scripted::Board> population;
    std::mt19937 random{4810};
};

TEST_F(Soak, ThousandsOfScanCyclesKeepTheListAndSelectionSound)
{
    // An Update on a bare controller with no KV-4810 identity asks whether it is one.
    const QuestionAnswerer escape(Answer::Escape);
    TForm1 form(Program{});
    form.show();
    QList<QPointer<QPushButton>> previous;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        changePopulation();
        replugAll();
        if (!DeviceButtons.empty() && random() % 5 == 0)
            form.DeviceButtonClick(DeviceButtons[random() % DeviceButtons.size()]);
        if (random() % kUpdateOneIn == 0)
            form.UpdateButtonClick();
        else
            form.ScanTimeTimer();
        QCoreApplication::processEvents();

        ASSERT_EQ(WindowInvariantViolation(form), "") << "cycle " << cycle;
        // A rebuild deletes the buttons it replaces: none may linger hidden in the form.
        for (const QPointer<QPushButton>& button : previous)
            ASSERT_TRUE(button.isNull() || listed(button.data())) << "cycle " << cycle;
        previous = watch();
    }
}

} // namespace
