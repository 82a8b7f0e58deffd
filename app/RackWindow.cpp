// SPDX-License-Identifier: MIT
#include "RackWindow.h"

#include "BoardIds.h"
#include "BoardKinds.h"
#include "BoardRack.h"
#include "DeviceStatus.h"
#include "IDProgram.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

constexpr QSize kWindowSize(500, 560);
constexpr std::uint32_t kInjectedStatus = kStatusIoError;

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString hex4(std::uint16_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

std::vector<std::uint8_t> headerOf(rack::BoardRack& rack, unsigned index)
{
    const std::vector<std::uint8_t> eeprom = rack.eeprom(index);
    return {eeprom.begin(), eeprom.begin() + static_cast<std::ptrdiff_t>(std::min(eeprom.size(), IDHeader.size()))};
}

// What a KV-4810 has become since it was plugged, in the words of the kinds one can plug.
QString becomeLabel(const sim::UsbIds& ids, const std::vector<std::uint8_t>& header)
{
    if (ids.vendorId == board::kNewVendorId && ids.productId == board::kNewProductId)
        return QStringLiteral("updated: came up with the new ID");
    if (std::ranges::equal(header, IDHeader))
        return QStringLiteral("new-style, not replugged");
    if (!header.empty() && header[BOOT_MARKER_OFFSET] == BOOT_MARKER_BLANK)
        return QStringLiteral("corrupted: header wiped");
    return {};
}

QString partLabel(rack::BoardRack& rack, unsigned index)
{
    const auto& part = rack.board(index).settings().eeprom;
    if (rack.foreign(index) || !part)
        return {};
    return QStringLiteral(", ") + QString::fromLatin1(part->name.data(), static_cast<qsizetype>(part->name.size()));
}

QString stateLabel(const rack::BoardRack& rack, unsigned index)
{
    if (!rack.occupied(index))
        return QStringLiteral("empty");
    return rack.present(index) ? QStringLiteral("plugged") : QStringLiteral("unplugged");
}

} // namespace

RackWindow::RackWindow(rack::BoardRack& rack, sim::FirmwareImage helper, QWidget* parent)
    : QWidget(parent, Qt::Window),
      rack_(rack),
      helper_(std::move(helper)),
      slotTable_(named(new QTableWidget(rack::BoardRack::kSlots, ColumnCount), "SlotTable")),
      presetChoice_(named(new QComboBox, "PresetChoice")),
      eepromChoice_(named(new QComboBox, "EepromChoice")),
      plugButton_(named(new QPushButton(QStringLiteral("&Plug")), "PlugButton")),
      unplugButton_(named(new QPushButton(QStringLiteral("U&nplug")), "UnplugButton")),
      replugButton_(named(new QPushButton(QStringLiteral("&Replug")), "ReplugButton")),
      failButton_(named(new QPushButton(QStringLiteral("&Fail next request")), "FailButton")),
      lastAction_(named(new QLabel, "LastAction")),
      refreshTimer_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("KV-4810 rack (simulated boards)"));
    resize(kWindowSize);

    slotTable_->setHorizontalHeaderLabels(
        {QStringLiteral("Index"), QStringLiteral("Board"), QStringLiteral("VID:PID"), QStringLiteral("State")});
    slotTable_->verticalHeader()->hide();
    slotTable_->verticalHeader()->setDefaultSectionSize(slotTable_->fontMetrics().height() + 6);
    slotTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    slotTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    slotTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    slotTable_->setWordWrap(false);
    slotTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    slotTable_->horizontalHeader()->setSectionResizeMode(BoardColumn, QHeaderView::Stretch);
    for (int index = 0; index < slotTable_->rowCount(); ++index) {
        for (int column = 0; column < ColumnCount; ++column)
            slotTable_->setItem(index, column, new QTableWidgetItem);
        slotTable_->item(index, IndexColumn)->setText(QString::number(index));
    }

    for (const rack::BoardKind& kind : rack::BoardKinds())
        presetChoice_->addItem(QString::fromLatin1(kind.label.data(), static_cast<qsizetype>(kind.label.size())));
    for (const sim::EepromPart& part : rack::EepromParts())
        eepromChoice_->addItem(QString::fromLatin1(part.name.data(), static_cast<qsizetype>(part.name.size())));

    auto* choices = new QFormLayout;
    choices->addRow(QStringLiteral("Board:"), presetChoice_);
    choices->addRow(QStringLiteral("EEPROM:"), eepromChoice_);
    auto* actions = new QHBoxLayout;
    for (QPushButton* button : {plugButton_, unplugButton_, replugButton_, failButton_})
        actions->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(slotTable_);
    layout->addLayout(choices);
    layout->addLayout(actions);
    layout->addWidget(lastAction_);

    connect(plugButton_, &QPushButton::clicked, this, &RackWindow::plugChosenBoard);
    connect(unplugButton_, &QPushButton::clicked, this, &RackWindow::unplugSelectedBoard);
    connect(replugButton_, &QPushButton::clicked, this, &RackWindow::replugSelectedBoard);
    // The scans only read: a failed write is one an update makes, the first of each attempt.
    failButton_->setToolTip(QStringLiteral("Makes the next request that writes to the board fail; pressed twice, "
                                           "both attempts of the next update fail."));
    connect(failButton_, &QPushButton::clicked, this, &RackWindow::failNextRequest);
    connect(slotTable_, &QTableWidget::itemSelectionChanged, this, &RackWindow::enableActionsForSelection);
    connect(refreshTimer_, &QTimer::timeout, this, &RackWindow::refreshSlots);

    slotTable_->selectRow(0);
    refreshSlots();
    refreshTimer_->start(kRefreshPeriod);
}

void RackWindow::refreshSlots()
{
    {
        const std::scoped_lock lock(rack_.mutex());
        for (int index = 0; index < slotTable_->rowCount(); ++index)
            showRow(index);
        // Nothing here reads the call log; left alone it would grow with every scan.
        rack_.clearLog();
    }
    enableActionsForSelection();
}

// The board as it was plugged, and what it is now once an update or a wipe has changed it (after a
// replug an old-style board comes up updated).
QString RackWindow::boardLabel(unsigned slot)
{
    const sim::UsbIds ids = rack_.board(slot).ids();
    const std::vector<std::uint8_t> header = headerOf(rack_, slot);
    std::optional<AsPlugged>& plugged = asPlugged_[slot];
    if (!plugged || plugged->name != rack_.name(slot))
        plugged = AsPlugged{rack_.name(slot), ids, header};
    const QString name = QString::fromStdString(plugged->name) + partLabel(rack_, slot);
    const bool changed =
        ids.vendorId != plugged->ids.vendorId || ids.productId != plugged->ids.productId || header != plugged->header;
    const QString now = changed && !rack_.foreign(slot) ? becomeLabel(ids, header) : QString();
    return now.isEmpty() ? name : now + QStringLiteral(" (plugged as ") + name + QLatin1Char(')');
}

void RackWindow::showRow(int index)
{
    const auto slot = static_cast<unsigned>(index);
    const bool occupied = rack_.occupied(slot);
    QString ids;
    if (occupied) {
        const sim::UsbIds& reported = rack_.board(slot).ids();
        ids = hex4(reported.vendorId) + QLatin1Char(':') + hex4(reported.productId);
    } else {
        asPlugged_[slot].reset();
    }
    slotTable_->item(index, BoardColumn)->setText(occupied ? boardLabel(slot) : QString());
    slotTable_->item(index, IdsColumn)->setText(ids);
    slotTable_->item(index, StateColumn)->setText(stateLabel(rack_, slot));
}

int RackWindow::selectedIndex() const
{
    const QList<QTableWidgetItem*> selected = slotTable_->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

std::optional<unsigned> RackWindow::selectedBoard() const
{
    const int index = selectedIndex();
    if (index < 0)
        return std::nullopt;
    const auto slot = static_cast<unsigned>(index);
    const std::scoped_lock lock(rack_.mutex());
    return rack_.occupied(slot) ? std::optional(slot) : std::nullopt;
}

void RackWindow::enableActionsForSelection()
{
    const bool onBoard = selectedBoard().has_value();
    plugButton_->setEnabled(selectedIndex() >= 0);
    for (QPushButton* button : {unplugButton_, replugButton_, failButton_})
        button->setEnabled(onBoard);
}

void RackWindow::plugChosenBoard()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const rack::BoardKind& kind = rack::BoardKinds()[static_cast<std::size_t>(presetChoice_->currentIndex())];
    const sim::EepromPart& part = rack::EepromParts()[static_cast<std::size_t>(eepromChoice_->currentIndex())];
    {
        const std::scoped_lock lock(rack_.mutex());
        rack_.plug(static_cast<unsigned>(index), kind.recipe(helper_, part));
        asPlugged_[static_cast<std::size_t>(index)].reset();
    }
    report(QStringLiteral("Plugged %1 at index %2.").arg(presetChoice_->currentText()).arg(index));
}

void RackWindow::unplugSelectedBoard()
{
    const std::optional<unsigned> index = selectedBoard();
    if (!index)
        return;
    {
        const std::scoped_lock lock(rack_.mutex());
        rack_.unplug(*index);
    }
    report(QStringLiteral("Unplugged index %1.").arg(*index));
}

void RackWindow::replugSelectedBoard()
{
    const std::optional<unsigned> index = selectedBoard();
    if (!index)
        return;
    {
        const std::scoped_lock lock(rack_.mutex());
        rack_.replug(*index);
    }
    report(QStringLiteral("Replugged index %1: it came up as its EEPROM says.").arg(*index));
}

void RackWindow::failNextRequest()
{
    const std::optional<unsigned> index = selectedBoard();
    if (!index)
        return;
    {
        const std::scoped_lock lock(rack_.mutex());
        rack_.failNextWrite(*index, {rack::CallFault::Kind::FailWithStatus, kInjectedStatus, 0});
    }
    report(QStringLiteral("The next write to index %1 will fail: %2 (each press fails one more).")
               .arg(*index)
               .arg(QString::fromLatin1(DeviceStatusName(kInjectedStatus))));
}

void RackWindow::report(const QString& what)
{
    lastAction_->setText(what);
    refreshSlots();
}
