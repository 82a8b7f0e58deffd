// SPDX-License-Identifier: MIT
// The demo's rack: the 32 device indices of the simulated rack with what is plugged at
// each, and the hands of someone at the rack: plug a board, unplug it, replug it (a power
// cycle, after which the board comes up with whatever its EEPROM says), or make the next
// request that writes to it fail (one more with each press).
#pragma once

#include "FirmwareLoad.h"
#include "QORVEL.h"
#include "UsbTypes.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace rack {
class BoardRack;
}

class RackWindow : public QWidget {
    Q_OBJECT

public:
    enum Column { kIndexColumn, kBoardColumn, kIdsColumn, kStateColumn, kColumnCount };

    // The program changes boards too (an update rewrites an EEPROM), so the table is read
    // again at this period as well as after each action here.
    static constexpr std::chrono::milliseconds kRefreshPeriod{500};

    RackWindow(rack::BoardRack& rack, sim::FirmwareImage helper, QWidget* parent = nullptr);

public slots:
    void RefreshSlots();

private slots:
    void PlugChosenBoard();
    void UnplugSelectedBoard();
    void ReplugSelectedBoard();
    void FailNextRequest();
    void EnableActionsForSelection();

private:
    int SelectedIndex() const;
    // The selected index when a board is there, plugged or not.
    std::optional<unsigned> SelectedBoard() const;
    void ShowRow(int index);
    QString BoardLabel(unsigned slot);
    void Report(const QString& what);

    // What a board was when this window first saw it at its index.
    struct AsPlugged {
        std::string Name;
        sim::UsbIds Ids;
        std::vector<std::uint8_t> Header;
    };

    rack::BoardRack& rack_;
    const sim::FirmwareImage helper_;
    QTableWidget* slotTable_;
    QComboBox* presetChoice_;
    QComboBox* eepromChoice_;
    QPushButton* plugButton_;
    QPushButton* unplugButton_;
    QPushButton* replugButton_;
    QPushButton* failButton_;
    QLabel* lastAction_;
    QTimer* refreshTimer_;
    std::array<std::optional<AsPlugged>, kDeviceCount> asPlugged_;
};
