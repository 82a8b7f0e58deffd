// SPDX-License-Identifier: MIT
#include "UsbLink.h"

namespace sim {

void UsbLink::Attach(SimTime now)
{
    if (state_ != State::Detached)
        return;
    state_ = State::Debouncing;
    attachedAt_ = now;
    ++attachments_;
}

void UsbLink::Detach()
{
    state_ = State::Detached;
}

std::optional<SimTime> UsbLink::NextEvent() const
{
    const SimTime resetOnset = attachedAt_ + kAttachDebounce;
    switch (state_) {
    case State::Debouncing: return resetOnset;
    case State::Resetting: return resetOnset + kHighSpeedHandshake;
    case State::Granted: return resetOnset + kResetLength + kResetRecovery;
    default: return std::nullopt;
    }
}

void UsbLink::Update(SimTime now)
{
    for (auto due = NextEvent(); due && *due <= now; due = NextEvent()) {
        switch (state_) {
        case State::Debouncing:
            state_ = State::Resetting;
            chip_.BusReset();
            break;
        case State::Resetting:
            state_ = State::Granted;
            if (highSpeedPort_)
                chip_.HighSpeedGrant();
            break;
        default: state_ = State::AwaitingHost; break;
        }
    }
}

} // namespace sim
