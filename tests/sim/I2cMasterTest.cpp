// SPDX-License-Identifier: MIT
#include "I2cMaster.h"
#include "Core8051.h"
#include "Eeprom24.h"
#include "Fx2Registers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace sim;
using namespace std::chrono_literals;

constexpr SimDuration kByte100kHz = std::chrono::microseconds(90);

// Counts the bytes a target really sends on the bus.
class CountingTarget final : public I2cTarget {
public:
    explicit CountingTarget(I2cTarget& inner) : inner_(inner) {}
    bool Start(std::uint8_t addressByte, SimTime now) override { return inner_.Start(addressByte, now); }
    bool Write(std::uint8_t byte, SimTime now) override { return inner_.Write(byte, now); }
    std::uint8_t Read(bool masterAcks, SimTime now) override
    {
        ++Reads;
        LastAcked = masterAcks;
        return inner_.Read(masterAcks, now);
    }
    void Stop(SimTime now) override { inner_.Stop(now); }

    unsigned Reads = 0;
    bool LastAcked = true;

private:
    I2cTarget& inner_;
};

// Firmware's view: registers read and written at a clock the test moves.
class I2cMasterTest : public ::testing::Test {
protected:
    I2cMasterTest() { master_.Attach(&target_); }

    // Register accesses as firmware makes them, each in an instruction of its own. A control
    // bit is set by writing I2CS whole, or as `I2CS |= bit` when wholeWrites is false.
    void SetI2cs(std::uint8_t bit)
    {
        const std::uint8_t value = wholeWrites_ ? bit : static_cast<std::uint8_t>(master_.ReadI2cs(now_) | bit);
        master_.WriteI2cs(value, now_, ++instruction_);
    }
    std::uint8_t I2dat() { return master_.ReadI2dat(now_, ++instruction_); }

    void WaitDone()
    {
        for (int guard = 0; guard < 100 && !(master_.ReadI2cs(now_) & fx2::reg::I2CS_DONE); ++guard)
            now_ += std::chrono::microseconds(5);
        ASSERT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_DONE);
    }

    bool Send(std::uint8_t byte)
    {
        master_.WriteI2dat(byte, now_);
        WaitDone();
        return (master_.ReadI2cs(now_) & fx2::reg::I2CS_ACK) != 0;
    }

    bool Begin(std::uint8_t addressByte)
    {
        SetI2cs(fx2::reg::I2CS_START);
        return Send(addressByte);
    }

    void Stop()
    {
        SetI2cs(fx2::reg::I2CS_STOP);
        for (int guard = 0; guard < 100 && (master_.ReadI2cs(now_) & fx2::reg::I2CS_STOP); ++guard)
            now_ += std::chrono::microseconds(5);
        ASSERT_FALSE(master_.ReadI2cs(now_) & fx2::reg::I2CS_STOP);
    }

    // The documented read sequence; returns the bytes.
    std::vector<std::uint8_t> ReadSequence(std::uint8_t address, std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(Begin(static_cast<std::uint8_t>(address << 1 | 1)));
        if (count == 1)
            SetI2cs(fx2::reg::I2CS_LASTRD);
        I2dat(); // dummy read
        for (std::size_t left = count; left > 1; --left) {
            WaitDone();
            if (left == 2)
                SetI2cs(fx2::reg::I2CS_LASTRD);
            bytes.push_back(I2dat());
        }
        WaitDone();
        SetI2cs(fx2::reg::I2CS_STOP);
        instruction_ += instructionsBeforeFinalRead_;
        bytes.push_back(I2dat());
        now_ += std::chrono::microseconds(20);
        EXPECT_FALSE(master_.ReadI2cs(now_) & fx2::reg::I2CS_STOP);
        return bytes;
    }

    // A random read: the word address written, then a repeated START and the read sequence.
    std::vector<std::uint8_t> ReadAt(std::uint8_t wordAddress, std::size_t count)
    {
        EXPECT_TRUE(Begin(0xA0));
        EXPECT_TRUE(Send(wordAddress));
        return ReadSequence(0x50, count);
    }

    static std::vector<std::uint8_t> Stored(std::size_t from, std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(0x10 + from + i));
        return bytes;
    }

    Eeprom24 eeprom_{k24C02, Stored(0, 16)};
    CountingTarget target_{eeprom_};
    unsigned interrupts_ = 0;
    I2cMaster master_{[this] { ++interrupts_; }};
    SimTime now_{std::chrono::milliseconds(1)};
    std::uint64_t instruction_ = 0;
    bool wholeWrites_ = true;
    unsigned instructionsBeforeFinalRead_ = 0;
};

TEST_F(I2cMasterTest, ByteTakesNineBitTimesThenRaisesDoneAndTheInterrupt)
{
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA0, now_);

    EXPECT_FALSE(master_.ReadI2cs(now_ + kByte100kHz - SimDuration{1}) & fx2::reg::I2CS_DONE);
    EXPECT_EQ(interrupts_, 0u);
    EXPECT_EQ(master_.ReadI2cs(now_ + kByte100kHz) & (fx2::reg::I2CS_DONE | fx2::reg::I2CS_ACK | fx2::reg::I2CS_START),
              fx2::reg::I2CS_DONE | fx2::reg::I2CS_ACK);
    EXPECT_EQ(interrupts_, 1u);
}

TEST_F(I2cMasterTest, FourHundredKilohertzIsFourTimesFaster)
{
    master_.WriteI2ctl(fx2::reg::I2CTL_400KHZ);
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA0, now_);
    EXPECT_TRUE(master_.ReadI2cs(now_ + kByte100kHz / 4) & fx2::reg::I2CS_DONE);
}

TEST_F(I2cMasterTest, WriteSequenceStoresTheBytesAtStop)
{
    ASSERT_TRUE(Begin(0xA0));
    ASSERT_TRUE(Send(0x02));
    ASSERT_TRUE(Send(0xAB));
    ASSERT_TRUE(Send(0xCD));
    Stop();

    EXPECT_EQ(eeprom_.Contents()[2], 0xAB);
    EXPECT_EQ(eeprom_.Contents()[3], 0xCD);
    EXPECT_TRUE(eeprom_.Writing(now_)) << "STOP starts the write cycle";
}

TEST_F(I2cMasterTest, AbsentAddressIsNotAcknowledged)
{
    EXPECT_FALSE(Begin(0xA2));
    Stop();
    EXPECT_FALSE(Begin(0xA0 | 0x0E));
}

struct ReadCase {
    std::size_t Count;
};

class I2cMasterReads : public I2cMasterTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(I2cMasterReads, ReadSequenceClocksExactlyTheBytesAsked)
{
    EXPECT_EQ(ReadAt(0x01, GetParam().Count), Stored(0x01, GetParam().Count));
    EXPECT_EQ(target_.Reads, GetParam().Count) << "the final read after STOP must not clock another byte";
    EXPECT_EQ(master_.StrayBytes(), 0u);
    EXPECT_FALSE(target_.LastAcked) << "the master does not acknowledge the last byte";
}

INSTANTIATE_TEST_SUITE_P(Lengths, I2cMasterReads, ::testing::Values(ReadCase{1}, ReadCase{2}, ReadCase{4}));

TEST_F(I2cMasterTest, HeldBusGivesBusErrorAndAddressesNobody)
{
    master_.SetBusHeld(true);
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA1, now_);
    now_ += kByte100kHz;

    const std::uint8_t status = master_.ReadI2cs(now_);
    EXPECT_TRUE(status & fx2::reg::I2CS_BERR);
    EXPECT_TRUE(status & fx2::reg::I2CS_DONE);
    EXPECT_FALSE(status & fx2::reg::I2CS_ACK);
    I2dat();
    EXPECT_EQ(target_.Reads, 0u);

    master_.SetBusHeld(false);
    EXPECT_TRUE(Begin(0xA0));
    EXPECT_FALSE(master_.ReadI2cs(now_) & fx2::reg::I2CS_BERR) << "BERR lasts until the next byte";
}

// A controller that has met a bus error takes a new START once the bus is free; given a STOP
// instead, it never sends it, and every START after that ends with BERR.
TEST_F(I2cMasterTest, AfterABusErrorAStartWorksAndAStopWedgesTheController)
{
    master_.SetBusHeld(true);
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA0, now_);
    now_ += kByte100kHz;
    EXPECT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_BERR);
    master_.SetBusHeld(false);
    EXPECT_EQ(ReadAt(0x04, 2), Stored(0x04, 2)) << "a new START, with no STOP before it";

    master_.FailNextStarts(1);
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA0, now_);
    now_ += kByte100kHz;
    ASSERT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_BERR);
    SetI2cs(fx2::reg::I2CS_STOP);
    now_ += kByte100kHz * 10;
    EXPECT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_STOP) << "never sent";
    EXPECT_TRUE(master_.Wedged());
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA0, now_);
    now_ += kByte100kHz;
    EXPECT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_BERR);
}

TEST_F(I2cMasterTest, ABusErrorCanStrikeDuringTheStop)
{
    master_.FailNextStop();
    EXPECT_EQ(ReadAt(0x00, 2), Stored(0x00, 2));
    EXPECT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_BERR) << "raised as the STOP went out";
    EXPECT_FALSE(master_.ReadI2cs(now_) & fx2::reg::I2CS_STOP);
}

// The manual's read sequence: "Read the final byte from I2DAT immediately (the next
// instruction) after setting the STOP bit", or the read starts nine more SCL pulses.
TEST_F(I2cMasterTest, FinalReadLaterThanTheNextInstructionClocksAStrayByteAfterTheStop)
{
    instructionsBeforeFinalRead_ = 1;
    EXPECT_EQ(ReadAt(0x02, 2), Stored(0x02, 2)) << "the late read still hands over the byte";
    EXPECT_EQ(master_.StrayBytes(), 1u);
    EXPECT_EQ(target_.Reads, 2u) << "no target answers clocks without a START";
    EXPECT_FALSE(master_.ReadI2cs(now_) & fx2::reg::I2CS_DONE) << "the stray byte holds the bus";

    SetI2cs(fx2::reg::I2CS_START);
    EXPECT_THROW(master_.WriteI2dat(0xA0, now_), Unmodelled) << "a START cannot begin while it runs";
}

TEST_F(I2cMasterTest, ReadAfterTheFinalByteWithoutStopClocksAnUnacknowledgedByte)
{
    EXPECT_TRUE(Begin(0xA1));
    SetI2cs(fx2::reg::I2CS_LASTRD);
    I2dat();
    WaitDone();
    I2dat();
    WaitDone();
    EXPECT_EQ(target_.Reads, 2u);
    EXPECT_FALSE(target_.LastAcked);
    EXPECT_EQ(I2dat(), 0xFF) << "the EEPROM let SDA go after the first unacknowledged byte";
}

TEST_F(I2cMasterTest, LastReadStaysAsWrittenPastTheStop)
{
    ReadAt(0x00, 2);
    EXPECT_FALSE(master_.ReadI2cs(now_) & fx2::reg::I2CS_LASTRD) << "the STOP was written whole";

    wholeWrites_ = false;
    SetI2cs(fx2::reg::I2CS_LASTRD);
    Stop();
    EXPECT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_LASTRD) << "the chip does not clear it at the STOP";
}

// An 8-byte read, a START on a bus held low (BERR, and no STOP after it), then, once the bus is
// let go, a 2-byte read. Setting the control bits with `I2CS |= bit` writes back the
// LASTRD of the first read, so the next read's first byte goes unacknowledged and the EEPROM
// lets go of SDA for the second.
class I2cMasterWriteStyles : public I2cMasterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(I2cMasterWriteStyles, ReadAfterABusErrorGivesTheStoredBytesOnlyWithWholeWrites)
{
    wholeWrites_ = GetParam();
    EXPECT_EQ(ReadAt(0x00, 8), Stored(0x00, 8));

    master_.SetBusHeld(true);
    SetI2cs(fx2::reg::I2CS_START);
    master_.WriteI2dat(0xA0, now_);
    now_ += kByte100kHz;
    EXPECT_TRUE(master_.ReadI2cs(now_) & fx2::reg::I2CS_BERR);
    master_.SetBusHeld(false);

    const auto bytes = ReadAt(0x08, 2);
    if (wholeWrites_)
        EXPECT_EQ(bytes, Stored(0x08, 2));
    else
        EXPECT_NE(bytes, Stored(0x08, 2));
}

INSTANTIATE_TEST_SUITE_P(I2csWrites, I2cMasterWriteStyles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Whole" : "ReadModifyWrite");
                         });

} // namespace
