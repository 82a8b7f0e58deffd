// SPDX-License-Identifier: MIT
// The libusb library answers calls with malformed arguments as every device library does
// (tests/support/CallArgumentCases.h), with a board on the bus that a well-formed call reaches.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "CallArgumentCases.h"
#include "QORVEL.h"

namespace usbfs {
namespace {

class CallArguments : public UsbfsTest, public testing::WithParamInterface<CallArgumentCase> {};

TEST_P(CallArguments, AreAnsweredAsEveryLibraryAnswersThem)
{
    bus_.Plug(2, rack::presets::OldStyle());
    ASSERT_EQ(GetDevices(), 1u);
    RunCallArgumentCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Calls, CallArguments, testing::ValuesIn(CallArgumentCases()), CallArgumentCaseName);

} // namespace
} // namespace usbfs
