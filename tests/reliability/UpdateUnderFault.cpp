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

std::string hex(const BootHeader& header)
{
    std::ostringstream text;
    text << std::hex;
    for (std::uint8_t byte : header)
        text << ' ' << static_cast<unsigned>(byte);
    return text.str();
}

QString updatedText()
{
    return QString::fromUtf8(kUpdatedText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool isFailureText(const QString& text)
{
    static const QRegularExpression failure(
        QStringLiteral("^(Error \\d+ on (Vend_Ax|write|readback)|ID mismatch on readback)") +
        QRegularExpression::escape(QString::fromLatin1(kRetryGuidance)) + QStringLiteral("$"));
    return failure.match(text).hasMatch();
}

bool listed(unsigned device)
{
    return std::ranges::any_of(
        DeviceButtons, [device](const QPushButton* button) { return button->property(kDeviceTag).toUInt() == device; });
}

// The board as the user would replug it. A fresh board with the same EEPROM and settings also
// drops faults the command never reached, which a replug would keep for later calls.
rack::BoardRecipe replugged(rack::BoardRack& rack)
{
    rack::BoardRecipe recipe;
    recipe.name = rack.name(kDevice) + ", replugged";
    recipe.settings = rack.board(kDevice).settings();
    recipe.eepromAtPowerUp = rack.eeprom(kDevice);
    return recipe;
}

class CaseRun {
public:
    CaseRun(const rack::BoardRecipe& board, const MatrixCase& matrixCase) : case_(matrixCase)
    {
        rack_.removeAll();
        rack_.plug(kDevice, board);
        original_ = currentHeader();
        tapBoard();
    }
    ~CaseRun() { rack_.removeAll(); }
    CaseRun(const CaseRun&) = delete;
    CaseRun& operator=(const CaseRun&) = delete;

    CaseOutcome run()
    {
        // A board that came up as the bare controller with no KV-4810 identity in its EEPROM (a
        // header the fault left erased, as it was before the update) may be another product: the
        // window refuses it and asks, and the user knows it to be a KV-4810.
        const QuestionAnswerer itIsOne(Answer::Yes);
        TForm1 form(Program{});
        if (!listed(kDevice) || SelectedIndex == -1)
            return {{"the board is not listed before the update"}, 0};
        for (const ScheduledFault& scheduled : case_.callFaults)
            rack_.injectFault(kDevice, scheduled.call, scheduled.fault);
        tap_->plan(case_.eepromFault);

        form.UpdateButton->click();
        checkCommandEnd(form, "the faulty update");
        const unsigned cycles = tap_->cycles();
        checkHeader("after the faulty update");

        rack_.plug(kDevice, replugged(rack_));
        tapBoard();
        form.ScanTimeTimer();
        if (currentHeader() == IDHeader)
            checkCameUpNew();
        else
            updateAgain(form);
        return {std::move(problems_), cycles};
    }

private:
    BootHeader currentHeader() { return HeaderOf(rack_.eeprom(kDevice)); }

    void tapBoard()
    {
        tap_ = std::make_unique<EepromTap>(rack_.board(kDevice),
                                           [this](const BootHeader& before, const BootHeader& after) {
                                               if (const auto unsafe = UnsafeStateWithin(before, after, original_))
                                                   problems_.push_back("a write cycle from" + hex(before) + " to" +
                                                                       hex(after) + " can leave" + hex(*unsafe));
                                           });
        tap_->attach();
    }

    void checkCommandEnd(const TForm1& form, const std::string& step)
    {
        const QString text = form.BlurbMemo->toPlainText();
        const Light light = ShownLight(form);
        const bool updated = text == updatedText();
        if (!(updated && light == Light::Green) && !(isFailureText(text) && light == Light::Red))
            problems_.push_back(step + " ended with \"" + text.toStdString() + "\" under a light that is not its own");
        if (!form.ScanTime->isActive())
            problems_.push_back(step + " left the scan stopped");
    }

    void checkHeader(const std::string& step)
    {
        if (!IsSafeHeader(currentHeader(), original_))
            problems_.push_back(step + " the EEPROM holds" + hex(currentHeader()));
    }

    // Nothing left to fix: the board boots as new-style, which the program leaves alone.
    void checkCameUpNew()
    {
        const sim::UsbIds& ids = rack_.board(kDevice).ids();
        if (ids.vendorId != rack::kNewVendorId || ids.productId != rack::kNewProductId)
            problems_.push_back("the new header did not give the new identity after the replug");
        if (listed(kDevice))
            problems_.push_back("a board with the new identity is still listed");
    }

    void updateAgain(TForm1& form)
    {
        if (!listed(kDevice)) {
            problems_.push_back("after the replug the board is not listed; EEPROM" + hex(currentHeader()));
            return;
        }
        form.UpdateButton->click();
        checkCommandEnd(form, "the further update");
        if (currentHeader() != IDHeader)
            problems_.push_back("the further update did not write the new header");
        checkHeader("after the further update");
    }

    rack::BoardRack& rack_ = rack::theRack();
    const MatrixCase& case_;
    BootHeader original_{};
    std::unique_ptr<EepromTap> tap_;
    std::vector<std::string> problems_;
};

} // namespace

CaseOutcome RunUpdateUnderFault(const rack::BoardRecipe& board, const MatrixCase& matrixCase)
{
    CaseRun run(board, matrixCase);
    return run.run();
}
