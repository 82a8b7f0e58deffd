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
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString Hex4(std::uint16_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

std::vector<std::uint8_t> HeaderOf(rack::BoardRack& rack, unsigned index)
{
    const std::vector<std::uint8_t> eeprom = rack.Eeprom(index);
    return {eeprom.begin(), eeprom.begin() + static_cast<std::ptrdiff_t>(std::min(eeprom.size(), IDHeader.size()))};
}

// What a KV-4810 has become since it was plugged, in the words of the kinds one can plug.
QString BecomeLabel(const sim::UsbIds& ids, const std::vector<std::uint8_t>& header)
{
    if (ids.VendorId == board::kNewVendorId && ids.ProductId == board::kNewProductId)
        return QStringLiteral("updated: came up with the new ID");
    if (std::ranges::equal(header, IDHeader))
        return QStringLiteral("new-style, not replugged");
    if (!header.empty() && header[BOOT_MARKER_OFFSET] == BOOT_MARKER_BLANK)
        return QStringLiteral("corrupted: header wiped");
    return {};
}

QString PartLabel(rack::BoardRack& rack, unsigned index)
{
    const auto& part = rack.Board(index).Settings().Eeprom;
    if (rack.Foreign(index) || !part)
        return {};
    return QStringLiteral(", ") + QString::fromLatin1(part->Name.data(), static_cast<qsizetype>(part->Name.size()));
}

QString StateLabel(const rack::BoardRack& rack, unsigned index)
{
    if (!rack.Occupied(index))
        return QStringLiteral("empty");
    return rack.Present(index) ? QStringLiteral("plugged") : QStringLiteral("unplugged");
}

} // namespace

RackWindow::RackWindow(rack::BoardRack& rack, sim::FirmwareImage helper, QWidget* parent)
    : QWidget(parent, Qt::Window),
      rack_(rack),
      helper_(std::move(helper)),
      slotTable_(Named(new QTableWidget(rack::BoardRack::kSlots, kColumnCount), "SlotTable")),
      presetChoice_(Named(new QComboBox, "PresetChoice")),
      eepromChoice_(Named(new QComboBox, "EepromChoice")),
      plugButton_(Named(new QPushButton(QStringLiteral("&Plug")), "PlugButton")),
      unplugButton_(Named(new QPushButton(QStringLiteral("U&nplug")), "UnplugButton")),
      replugButton_(Named(new QPushButton(QStringLiteral("&Replug")), "ReplugButton")),
      failButton_(Named(new QPushButton(QStringLiteral("&Fail next request")), "FailButton")),
      lastAction_(Named(new QLabel, "LastAction")),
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
    slotTable_->horizontalHeader()->setSectionResizeMode(kBoardColumn, QHeaderView::Stretch);
    for (int index = 0; index < slotTable_->rowCount(); ++index) {
        for (int column = 0; column < kColumnCount; ++column)
            slotTable_->setItem(index, column, new QTableWidgetItem);
        slotTable_->item(index, kIndexColumn)->setText(QString::number(index));
    }

    for (const rack::BoardKind& kind : rack::BoardKinds())
        presetChoice_->addItem(QString::fromLatin1(kind.Label.data(), static_cast<qsizetype>(kind.Label.size())));
    for (const sim::EepromPart& part : rack::EepromParts())
        eepromChoice_->addItem(QString::fromLatin1(part.Name.data(), static_cast<qsizetype>(part.Name.size())));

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

    connect(plugButton_, &QPushButton::clicked, this, &RackWindow::PlugChosenBoard);
    connect(unplugButton_, &QPushButton::clicked, this, &RackWindow::UnplugSelectedBoard);
    connect(replugButton_, &QPushButton::clicked, this, &RackWindow::ReplugSelectedBoard);
    // The scans only read: a failed write is one an update makes, the first of each attempt.
    failButton_->setToolTip(QStringLiteral("Makes the next request that writes to the board fail; pressed twice, "
                                           "both attempts of the next update fail."));
    connect(failButton_, &QPushButton::clicked, this, &RackWindow::FailNextRequest);
    connect(slotTable_, &QTableWidget::itemSelectionChanged, this, &RackWindow::EnableActionsForSelection);
    connect(refreshTimer_, &QTimer::timeout, this, &RackWindow::RefreshSlots);

    slotTable_->selectRow(0);
    RefreshSlots();
    refreshTimer_->start(kRefreshPeriod);
}

void RackWindow::RefreshSlots()
{
    {
        const std::scoped_lock lock(rack_.Mutex());
        for (int index = 0; index < slotTable_->rowCount(); ++index)
            ShowRow(index);
        // Nothing here reads the call log; left alone it would grow with every scan.
        rack_.ClearLog();
    }
    EnableActionsForSelection();
}

// The board as it was plugged, and what it is now once an update or a wipe has changed it (after a
// replug an old-style board comes up updated).
QString RackWindow::BoardLabel(unsigned slot)
{
    const sim::UsbIds ids = rack_.Board(slot).Ids();
    const std::vector<std::uint8_t> header = HeaderOf(rack_, slot);
    std::optional<AsPlugged>& plugged = asPlugged_[slot];
    if (!plugged || plugged->Name != rack_.Name(slot))
        plugged = AsPlugged{rack_.Name(slot), ids, header};
    const QString name = QString::fromStdString(plugged->Name) + PartLabel(rack_, slot);
    const bool changed =
        ids.VendorId != plugged->Ids.VendorId || ids.ProductId != plugged->Ids.ProductId || header != plugged->Header;
    const QString now = changed && !rack_.Foreign(slot) ? BecomeLabel(ids, header) : QString();
    return now.isEmpty() ? name : now + QStringLiteral(" (plugged as ") + name + QLatin1Char(')');
}

void RackWindow::ShowRow(int index)
{
    const auto slot = static_cast<unsigned>(index);
    const bool occupied = rack_.Occupied(slot);
    QString ids;
    if (occupied) {
        const sim::UsbIds& reported = rack_.Board(slot).Ids();
        ids = Hex4(reported.VendorId) + QLatin1Char(':') + Hex4(reported.ProductId);
    } else {
        asPlugged_[slot].reset();
    }
    slotTable_->item(index, kBoardColumn)->setText(occupied ? BoardLabel(slot) : QString());
    slotTable_->item(index, kIdsColumn)->setText(ids);
    slotTable_->item(index, kStateColumn)->setText(StateLabel(rack_, slot));
}

int RackWindow::SelectedIndex() const
{
    const QList<QTableWidgetItem*> selected = slotTable_->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

std::optional<unsigned> RackWindow::SelectedBoard() const
{
    const int index = SelectedIndex();
    if (index < 0)
        return std::nullopt;
    const auto slot = static_cast<unsigned>(index);
    const std::scoped_lock lock(rack_.Mutex());
    return rack_.Occupied(slot) ? std::optional(slot) : std::nullopt;
}

void RackWindow::EnableActionsForSelection()
{
    const bool onBoard = SelectedBoard().has_value();
    plugButton_->setEnabled(SelectedIndex() >= 0);
    for (QPushButton* button : {unplugButton_, replugButton_, failButton_})
        button->setEnabled(onBoard);
}

void RackWindow::PlugChosenBoard()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const rack::BoardKind& kind = rack::BoardKinds()[static_cast<std::size_t>(presetChoice_->currentIndex())];
    const sim::EepromPart& part = rack::EepromParts()[static_cast<std::size_t>(eepromChoice_->currentIndex())];
    {
        const std::scoped_lock lock(rack_.Mutex());
        rack_.Plug(static_cast<unsigned>(index), kind.Recipe(helper_, part));
        asPlugged_[static_cast<std::size_t>(index)].reset();
    }
    Report(QStringLiteral("Plugged %1 at index %2.").arg(presetChoice_->currentText()).arg(index));
}

void RackWindow::UnplugSelectedBoard()
{
    const std::optional<unsigned> index = SelectedBoard();
    if (!index)
        return;
    {
        const std::scoped_lock lock(rack_.Mutex());
        rack_.Unplug(*index);
    }
    Report(QStringLiteral("Unplugged index %1.").arg(*index));
}

void RackWindow::ReplugSelectedBoard()
{
    const std::optional<unsigned> index = SelectedBoard();
    if (!index)
        return;
    {
        const std::scoped_lock lock(rack_.Mutex());
        rack_.Replug(*index);
    }
    Report(QStringLiteral("Replugged index %1: it came up as its EEPROM says.").arg(*index));
}

void RackWindow::FailNextRequest()
{
    const std::optional<unsigned> index = SelectedBoard();
    if (!index)
        return;
    {
        const std::scoped_lock lock(rack_.Mutex());
        rack_.FailNextWrite(*index, {rack::CallFault::FaultKind::FailWithStatus, kInjectedStatus, 0});
    }
    Report(QStringLiteral("The next write to index %1 will fail: %2 (each press fails one more).")
               .arg(*index)
               .arg(QString::fromLatin1(DeviceStatusName(kInjectedStatus))));
}

void RackWindow::Report(const QString& what)
{
    lastAction_->setText(what);
    RefreshSlots();
}
