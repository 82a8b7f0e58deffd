// SPDX-License-Identifier: MIT
// The INT2 request of the USB interrupt registers, and the refusals of SUDPTR transfers the
// model does not run.
#include "UsbInterrupts.h"
#include "ControlEndpoint.h"
#include "Core8051.h"
#include "Fx2Registers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace sim;

// One step done to the registers, and whether it pulses INT2 (sets EXIF.USBINT).
struct Step {
    enum class Kind { Write, RaiseUsb, RaiseEndpoint } Kind;
    std::uint16_t Address;
    std::uint8_t Value;
    bool Pulses;
};

Step Write(std::uint16_t address, std::uint8_t value, bool pulses)
{
    return {Step::Kind::Write, address, value, pulses};
}
Step Raise(std::uint8_t bits, bool pulses)
{
    return {Step::Kind::RaiseUsb, 0, bits, pulses};
}
Step RaiseEndpoint(std::uint8_t bits, bool pulses)
{
    return {Step::Kind::RaiseEndpoint, 0, bits, pulses};
}

struct PulseCase {
    const char* Name;
    std::vector<Step> Steps;
};

class Int2Pulses : public ::testing::TestWithParam<PulseCase> {};

TEST_P(Int2Pulses, FollowTheRequestsAsTheChipRaisesThem)
{
    int pulses = 0;
    UsbInterrupts interrupts([&] { ++pulses; });
    int step = 0;
    for (const Step& each : GetParam().Steps) {
        const int before = pulses;
        switch (each.Kind) {
        case Step::Kind::Write: interrupts.Write(each.Address, each.Value); break;
        case Step::Kind::RaiseUsb: interrupts.RaiseUsb(each.Value); break;
        case Step::Kind::RaiseEndpoint: interrupts.RaiseEndpoint(each.Value); break;
        }
        EXPECT_EQ(pulses - before, each.Pulses ? 1 : 0) << "step " << step;
        ++step;
    }
}

constexpr std::uint8_t kUres = fx2::reg::USBIRQ_URES;
constexpr std::uint8_t kGrant = fx2::reg::USBIRQ_HSGRANT;
constexpr std::uint8_t kSudav = fx2::reg::USBIRQ_SUDAV;

INSTANTIATE_TEST_SUITE_P(
    Requests, Int2Pulses,
    ::testing::Values(
        PulseCase{"ClearingOneOfTwoPendingRequestsPulsesAgain",
                  {Write(fx2::reg::USBIE, kUres | kGrant, false), Raise(kUres | kGrant, true),
                   Write(fx2::reg::USBIRQ, kUres, true), Write(fx2::reg::USBIRQ, kGrant, false)}},
        PulseCase{"ARequestRaisedWhileAnotherIsPendingPulses",
                  {Write(fx2::reg::USBIE, kUres | kGrant, false), Raise(kUres, true), Raise(kGrant, true),
                   Write(fx2::reg::USBIRQ, kUres, true)}},
        PulseCase{"ClearingWhatIsNotPendingDoesNothing",
                  {Write(fx2::reg::USBIE, kSudav | kUres, false), Raise(kUres, true),
                   Write(fx2::reg::USBIRQ, kSudav, false)}},
        PulseCase{"DisabledRequestsNeitherPulseNorKeepItGoing",
                  {Write(fx2::reg::USBIE, kSudav, false), Raise(kUres | kGrant, false), Raise(kSudav, true),
                   Write(fx2::reg::USBIRQ, kSudav, false)}},
        PulseCase{"EnablingALatchedRequestPulses", {Raise(kGrant, false), Write(fx2::reg::USBIE, kGrant, true)}},
        PulseCase{"EndpointRequestsCountWithTheUsbOnes",
                  {Write(fx2::reg::USBIE, kSudav, false), Write(fx2::reg::EPIE, fx2::reg::EPIRQ_EP0IN, false),
                   Raise(kSudav, true), RaiseEndpoint(fx2::reg::EPIRQ_EP0IN, true),
                   Write(fx2::reg::USBIRQ, kSudav, true), Write(fx2::reg::EPIRQ, fx2::reg::EPIRQ_EP0IN, false)}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Int2Vector, PointsAtTheRequestLeftAfterOneIsCleared)
{
    UsbInterrupts interrupts([] {});
    interrupts.Write(fx2::reg::USBIE, kUres | kGrant);
    interrupts.RaiseUsb(kUres | kGrant);
    EXPECT_EQ(interrupts.Int2Vector(), 0x10);
    interrupts.Write(fx2::reg::USBIRQ, kUres);
    EXPECT_EQ(interrupts.Int2Vector(), 0x14);
}

struct EnableRefusal {
    const char* Name;
    std::uint16_t Address;
    std::uint8_t Value;
};

class EnablesOfRequestsNeverRaised : public ::testing::TestWithParam<EnableRefusal> {};

TEST_P(EnablesOfRequestsNeverRaised, AreRefusedInsteadOfWaitedForInSilence)
{
    UsbInterrupts interrupts([] {});
    EXPECT_THROW(interrupts.Write(GetParam().Address, GetParam().Value), Unmodelled);
    interrupts.Write(GetParam().Address, 0);
    EXPECT_EQ(interrupts.Read(GetParam().Address), 0);
}

INSTANTIATE_TEST_SUITE_P(Enables, EnablesOfRequestsNeverRaised,
                         ::testing::Values(EnableRefusal{"StartOfFrame", fx2::reg::USBIE, fx2::reg::USBIE_SOF},
                                           EnableRefusal{"Endpoint1In", fx2::reg::EPIE, fx2::reg::EPIE_EP1IN},
                                           EnableRefusal{"Endpoint2", fx2::reg::EPIE, fx2::reg::EPIE_EP2},
                                           EnableRefusal{"Endpoint8", fx2::reg::EPIE, fx2::reg::EPIE_EP8}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct SudptrRefusal {
    const char* Name;
    std::uint8_t Control;
    std::uint8_t bmRequestType;
    std::uint8_t Low;
};

class SudptrRefusals : public ::testing::TestWithParam<SudptrRefusal> {};

TEST_P(SudptrRefusals, AreLoud)
{
    UsbInterrupts interrupts([] {});
    std::vector<std::uint8_t> ram(0x4000, 0x12);
    ControlEndpoint endpoint(interrupts, [&](std::uint16_t address) { return ram.at(address); });
    endpoint.ReceiveSetup({GetParam().bmRequestType, 6, 0x0100, 0, 18});
    endpoint.Write(fx2::reg::SUDPTRCTL, GetParam().Control);
    endpoint.Write(fx2::reg::SUDPTRH, 0x20);

    EXPECT_THROW(endpoint.Write(fx2::reg::SUDPTRL, GetParam().Low), Unmodelled);
}

INSTANTIATE_TEST_SUITE_P(Sudptr, SudptrRefusals,
                         ::testing::Values(SudptrRefusal{"LengthFromEp0Bc", 0x00, 0x80, 0x00},
                                           SudptrRefusal{"OddAddress", 0x01, 0x80, 0x01},
                                           SudptrRefusal{"NoInDataStage", 0x01, 0x00, 0x00}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
