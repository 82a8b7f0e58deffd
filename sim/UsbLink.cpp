// SPDX-License-Identifier: MIT
#include "UsbLink.h"

namespace sim {

void UsbLink::attach(SimTime now)
{
    if (state_ != State::Detached)
        return;
    state_ = State::Debouncing;
    attachedAt_ = now;
    ++attachments_;
}

void UsbLink::detach()
{
    state_ = State::Detached;
}

std::optional<SimTime> UsbLink::nextEvent() const
{
    const SimTime resetOnset = attachedAt_ + kAttachDebounce;
    switch (state_) {
    case State::Debouncing: return resetOnset;
    case State::Resetting: return resetOnset + kHighSpeedHandshake;
    case State::Granted: return resetOnset + kResetLength + kResetRecovery;
    default: return std::nullopt;
    }
}

void UsbLink::update(SimTime now)
{
    for (auto due = nextEvent(); due && *due <= now; due = nextEvent()) {
        switch (state_) {
        case State::Debouncing:
            state_ = State::Resetting;
            chip_.busReset();
            break;
        case State::Resetting:
            state_ = State::Granted;
            if (highSpeedPort_)
                chip_.highSpeedGrant();
            break;
        default: state_ = State::AwaitingHost; break;
        }
    }
}

} // namespace sim
