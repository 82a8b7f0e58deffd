// SPDX-License-Identifier: MIT
#include "UpdateUnderFault.h"

#include "IDProgram.h"
#include "MainUnit.h"
#include "Program.h"
#include "QORVEL.h"
#include "SimDevices.h"
#include "WindowProbe.h"
#include "WindowTexts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

constexpr unsigned kDevice = 5;

std::string Hex(const BootHeader& header)
{
    std::ostringstream text;
    text << std::hex;
    for (std::uint8_t byte : header)
        text << ' ' << static_cast<unsigned>(byte);
    return text.str();
}

QString UpdatedText()
{
    return QString::fromUtf8(kUpdatedText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool IsFailureText(const QString& text)
{
    static const QRegularExpression failure(
        QStringLiteral("^(Error \\d+ on (Vend_Ax|write|readback)|ID mismatch on readback)") +
        QRegularExpression::escape(QString::fromLatin1(kRetryGuidance)) + QStringLiteral("$"));
    return failure.match(text).hasMatch();
}

bool Listed(unsigned device)
{
    return std::ranges::any_of(
        DeviceButtons, [device](const QPushButton* button) { return button->property(kDeviceTag).toUInt() == device; });
}

// The board as the user would replug it. A fresh board with the same EEPROM and settings also
// drops faults the command never reached, which a replug would keep for later calls.
rack::BoardRecipe Replugged(rack::BoardRack& rack)
{
    rack::BoardRecipe recipe;
    recipe.Name = rack.Name(kDevice) + ", replugged";
    recipe.Settings = rack.Board(kDevice).Settings();
    recipe.EepromAtPowerUp = rack.Eeprom(kDevice);
    return recipe;
}

class CaseRun {
public:
    CaseRun(const rack::BoardRecipe& board, const MatrixCase& matrixCase) : case_(matrixCase)
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, board);
        original_ = CurrentHeader();
        TapBoard();
    }
    ~CaseRun() { rack_.RemoveAll(); }
    CaseRun(const CaseRun&) = delete;
    CaseRun& operator=(const CaseRun&) = delete;

    CaseOutcome Run()
    {
        // A board that came up as the bare controller with no KV-4810 identity in its EEPROM (a
        // header the fault left erased, as it was before the update) may be another product: the
        // window refuses it and asks, and the user knows it to be a KV-4810.
        const QuestionAnswerer itIsOne(Answer::Yes);
        TForm1 form(Program{});
        if (!Listed(kDevice) || SelectedIndex == -1)
            return {{"the board is not listed before the update"}, 0};
        for (const ScheduledFault& scheduled : case_.CallFaults)
            rack_.InjectFault(kDevice, scheduled.Call, scheduled.Fault);
        tap_->Schedule(case_.EepromFault);

        form.UpdateButton->click();
        CheckCommandEnd(form, "the faulty update");
        const unsigned cycles = tap_->Cycles();
        CheckHeader("after the faulty update");

        rack_.Plug(kDevice, Replugged(rack_));
        TapBoard();
        form.ScanTimeTimer();
        if (CurrentHeader() == IDHeader)
            CheckCameUpNew();
        else
            UpdateAgain(form);
        return {std::move(problems_), cycles};
    }

private:
    BootHeader CurrentHeader() { return HeaderOf(rack_.Eeprom(kDevice)); }

    void TapBoard()
    {
        tap_ = std::make_unique<EepromTap>(rack_.Board(kDevice),
                                           [this](const BootHeader& before, const BootHeader& after) {
                                               if (const auto unsafe = UnsafeStateWithin(before, after, original_))
                                                   problems_.push_back("a write cycle from" + Hex(before) + " to" +
                                                                       Hex(after) + " can leave" + Hex(*unsafe));
                                           });
        tap_->Attach();
    }

    void CheckCommandEnd(const TForm1& form, const std::string& step)
    {
        const QString text = form.BlurbMemo->toPlainText();
        const Light light = ShownLight(form);
        const bool updated = text == UpdatedText();
        if (!(updated && light == Light::Green) && !(IsFailureText(text) && light == Light::Red))
            problems_.push_back(step + " ended with \"" + text.toStdString() + "\" under a light that is not its own");
        if (!form.ScanTime->isActive())
            problems_.push_back(step + " left the scan stopped");
    }

    void CheckHeader(const std::string& step)
    {
        if (!IsSafeHeader(CurrentHeader(), original_))
            problems_.push_back(step + " the EEPROM holds" + Hex(CurrentHeader()));
    }

    // Nothing left to fix: the board boots as new-style, which the program leaves alone.
    void CheckCameUpNew()
    {
        const sim::UsbIds& ids = rack_.Board(kDevice).Ids();
        if (ids.VendorId != rack::kNewVendorId || ids.ProductId != rack::kNewProductId)
            problems_.push_back("the new header did not give the new identity after the replug");
        if (Listed(kDevice))
            problems_.push_back("a board with the new identity is still listed");
    }

    void UpdateAgain(TForm1& form)
    {
        if (!Listed(kDevice)) {
            problems_.push_back("after the replug the board is not listed; EEPROM" + Hex(CurrentHeader()));
            return;
        }
        form.UpdateButton->click();
        CheckCommandEnd(form, "the further update");
        if (CurrentHeader() != IDHeader)
            problems_.push_back("the further update did not write the new header");
        CheckHeader("after the further update");
    }

    rack::BoardRack& rack_ = rack::TheRack();
    const MatrixCase& case_;
    BootHeader original_{};
    std::unique_ptr<EepromTap> tap_;
    std::vector<std::string> problems_;
};

} // namespace

CaseOutcome RunUpdateUnderFault(const rack::BoardRecipe& board, const MatrixCase& matrixCase)
{
    CaseRun run(board, matrixCase);
    return run.Run();
}
