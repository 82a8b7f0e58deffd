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
    enum class Kind { Write, RaiseUsb, RaiseEndpoint } kind;
    std::uint16_t address;
    std::uint8_t value;
    bool pulses;
};

Step write(std::uint16_t address, std::uint8_t value, bool pulses)
{
    return {Step::Kind::Write, address, value, pulses};
}
Step raise(std::uint8_t bits, bool pulses)
{
    return {Step::Kind::RaiseUsb, 0, bits, pulses};
}
Step raiseEndpoint(std::uint8_t bits, bool pulses)
{
    return {Step::Kind::RaiseEndpoint, 0, bits, pulses};
}

struct PulseCase {
    const char* name;
    std::vector<Step> steps;
};

class Int2Pulses : public ::testing::TestWithParam<PulseCase> {};

TEST_P(Int2Pulses, FollowTheRequestsAsTheChipRaisesThem)
{
    int pulses = 0;
    UsbInterrupts interrupts([&] { ++pulses; });
    int step = 0;
    for (const Step& each : GetParam().steps) {
        const int before = pulses;
        switch (each.kind) {
        case Step::Kind::Write: interrupts.write(each.address, each.value); break;
        case Step::Kind::RaiseUsb: interrupts.raiseUsb(each.value); break;
        case Step::Kind::RaiseEndpoint: interrupts.raiseEndpoint(each.value); break;
        }
        EXPECT_EQ(pulses - before, each.pulses ? 1 : 0) << "step " << step;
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
                  {write(fx2::reg::USBIE, kUres | kGrant, false), raise(kUres | kGrant, true),
                   write(fx2::reg::USBIRQ, kUres, true), write(fx2::reg::USBIRQ, kGrant, false)}},
        PulseCase{"ARequestRaisedWhileAnotherIsPendingPulses",
                  {write(fx2::reg::USBIE, kUres | kGrant, false), raise(kUres, true), raise(kGrant, true),
                   write(fx2::reg::USBIRQ, kUres, true)}},
        PulseCase{"ClearingWhatIsNotPendingDoesNothing",
                  {write(fx2::reg::USBIE, kSudav | kUres, false), raise(kUres, true),
                   write(fx2::reg::USBIRQ, kSudav, false)}},
        PulseCase{"DisabledRequestsNeitherPulseNorKeepItGoing",
                  {write(fx2::reg::USBIE, kSudav, false), raise(kUres | kGrant, false), raise(kSudav, true),
                   write(fx2::reg::USBIRQ, kSudav, false)}},
        PulseCase{"EnablingALatchedRequestPulses", {raise(kGrant, false), write(fx2::reg::USBIE, kGrant, true)}},
        PulseCase{"EndpointRequestsCountWithTheUsbOnes",
                  {write(fx2::reg::USBIE, kSudav, false), write(fx2::reg::EPIE, fx2::reg::EPIRQ_EP0IN, false),
                   raise(kSudav, true), raiseEndpoint(fx2::reg::EPIRQ_EP0IN, true),
                   write(fx2::reg::USBIRQ, kSudav, true), write(fx2::reg::EPIRQ, fx2::reg::EPIRQ_EP0IN, false)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Int2Vector, PointsAtTheRequestLeftAfterOneIsCleared)
{
    UsbInterrupts interrupts([] {});
    interrupts.write(fx2::reg::USBIE, kUres | kGrant);
    interrupts.raiseUsb(kUres | kGrant);
    EXPECT_EQ(interrupts.int2Vector(), 0x10);
    interrupts.write(fx2::reg::USBIRQ, kUres);
    EXPECT_EQ(interrupts.int2Vector(), 0x14);
}

struct EnableRefusal {
    const char* name;
    std::uint16_t address;
    std::uint8_t value;
};

class EnablesOfRequestsNeverRaised : public ::testing::TestWithParam<EnableRefusal> {};

TEST_P(EnablesOfRequestsNeverRaised, AreRefusedInsteadOfWaitedForInSilence)
{
    UsbInterrupts interrupts([] {});
    EXPECT_THROW(interrupts.write(GetParam().address, GetParam().value), Unmodelled);
    interrupts.write(GetParam().address, 0);
    EXPECT_EQ(interrupts.read(GetParam().address), 0);
}

INSTANTIATE_TEST_SUITE_P(Enables, EnablesOfRequestsNeverRaised,
                         ::testing::Values(EnableRefusal{"StartOfFrame", fx2::reg::USBIE, fx2::reg::USBIE_SOF},
                                           EnableRefusal{"Endpoint1In", fx2::reg::EPIE, fx2::reg::EPIE_EP1IN},
                                           EnableRefusal{"Endpoint2", fx2::reg::EPIE, fx2::reg::EPIE_EP2},
                                           EnableRefusal{"Endpoint8", fx2::reg::EPIE, fx2::reg::EPIE_EP8}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SudptrRefusal {
    const char* name;
    std::uint8_t control;
    std::uint8_t bmRequestType;
    std::uint8_t low;
};

class SudptrRefusals : public ::testing::TestWithParam<SudptrRefusal> {};

TEST_P(SudptrRefusals, AreLoud)
{
    UsbInterrupts interrupts([] {});
    std::vector<std::uint8_t> ram(0x4000, 0x12);
    ControlEndpoint endpoint(interrupts, [&](std::uint16_t address) { return ram.at(address); });
    endpoint.receiveSetup({GetParam().bmRequestType, 6, 0x0100, 0, 18});
    endpoint.write(fx2::reg::SUDPTRCTL, GetParam().control);
    endpoint.write(fx2::reg::SUDPTRH, 0x20);

    EXPECT_THROW(endpoint.write(fx2::reg::SUDPTRL, GetParam().low), Unmodelled);
}

INSTANTIATE_TEST_SUITE_P(Sudptr, SudptrRefusals,
                         ::testing::Values(SudptrRefusal{"LengthFromEp0Bc", 0x00, 0x80, 0x00},
                                           SudptrRefusal{"OddAddress", 0x01, 0x80, 0x01},
                                           SudptrRefusal{"NoInDataStage", 0x01, 0x00, 0x00}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
