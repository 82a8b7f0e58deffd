// SPDX-License-Identifier: MIT
// Sits on a simulated board's I2C bus between the FX2 and its EEPROM: it passes every bus
// event on, reports each internal write cycle of the EEPROM as it begins (the header before
// and after), and can cut the power into one chosen write cycle or silence the part.
#pragma once

#include "HeaderSafety.h"

#include "Board.h"
#include "I2cTarget.h"

#include <functional>

class EepromTap final : public sim::I2cTarget {
public:
    enum class Fault {
        None,
        PowerCut,               // power lost `into` write cycle `cycle`
        SilenceAsCycleBegins,   // the write of cycle `cycle` lands, its acknowledge polls fail
        SilenceOnceCycleIsOver, // the part answers until cycle `cycle` is over (0: silent at once)
    };
    struct Plan {
        EepromTap::Fault Fault = Fault::None;
        unsigned Cycle = 0; // counted from 1
        sim::SimDuration Into{};
    };
    using CycleObserver = std::function<void(const BootHeader& before, const BootHeader& after)>;

    // The board must have an EEPROM and power.
    EepromTap(sim::Board& board, CycleObserver observer);

    // Puts the tap on the bus; each power-up connects the EEPROM directly again.
    void Attach();
    void Schedule(const Plan& plan);
    unsigned Cycles() const { return cycles_; }

    bool Start(std::uint8_t addressByte, sim::SimTime now) override;
    bool Write(std::uint8_t byte, sim::SimTime now) override;
    std::uint8_t Read(bool masterAcks, sim::SimTime now) override;
    void Stop(sim::SimTime now) override;

private:
    bool PlannedFor(Fault fault) const { return plan_.Fault == fault && plan_.Cycle == cycles_; }

    sim::Board& board_;
    sim::Eeprom24& eeprom_;
    CycleObserver observer_;
    Plan plan_;
    unsigned cycles_ = 0;
    bool writeAddressed_ = false;
    unsigned bytesAccepted_ = 0;
    bool silenceOnNextAcknowledge_ = false;
};
