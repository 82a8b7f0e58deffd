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
    bool start(std::uint8_t addressByte, SimTime now) override { return inner_.start(addressByte, now); }
    bool write(std::uint8_t byte, SimTime now) override { return inner_.write(byte, now); }
    std::uint8_t read(bool masterAcks, SimTime now) override
    {
        ++reads;
        lastAcked = masterAcks;
        return inner_.read(masterAcks, now);
    }
    void stop(SimTime now) override { inner_.stop(now); }

    unsigned reads = 0;
    bool lastAcked = true;

private:
    I2cTarget& inner_;
};

// Firmware's view: registers read and written at a clock the test moves.
class I2cMasterTest : public ::testing::Test {
protected:
    I2cMasterTest() { master.attach(&target); }

    // Register accesses as firmware makes them, each in an instruction of its own. A control
    // bit is set by writing I2CS whole, or as `I2CS |= bit` when wholeWrites is false.
    void setI2cs(std::uint8_t bit)
    {
        const std::uint8_t value = wholeWrites ? bit : static_cast<std::uint8_t>(master.readI2cs(now) | bit);
        master.writeI2cs(value, now, ++instruction);
    }
    std::uint8_t i2dat() { return master.readI2dat(now, ++instruction); }

    void waitDone()
    {
        for (int guard = 0; guard < 100 && !(master.readI2cs(now) & fx2::reg::I2CS_DONE); ++guard)
            now += std::chrono::microseconds(5);
        ASSERT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_DONE);
    }

    bool send(std::uint8_t byte)
    {
        master.writeI2dat(byte, now);
        waitDone();
        return (master.readI2cs(now) & fx2::reg::I2CS_ACK) != 0;
    }

    bool begin(std::uint8_t addressByte)
    {
        setI2cs(fx2::reg::I2CS_START);
        return send(addressByte);
    }

    void stop()
    {
        setI2cs(fx2::reg::I2CS_STOP);
        for (int guard = 0; guard < 100 && (master.readI2cs(now) & fx2::reg::I2CS_STOP); ++guard)
            now += std::chrono::microseconds(5);
        ASSERT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_STOP);
    }

    // The documented read sequence; returns the bytes.
    std::vector<std::uint8_t> readSequence(std::uint8_t address, std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(begin(static_cast<std::uint8_t>(address << 1 | 1)));
        if (count == 1)
            setI2cs(fx2::reg::I2CS_LASTRD);
        i2dat(); // dummy read
        for (std::size_t left = count; left > 1; --left) {
            waitDone();
            if (left == 2)
                setI2cs(fx2::reg::I2CS_LASTRD);
            bytes.push_back(i2dat());
        }
        waitDone();
        setI2cs(fx2::reg::I2CS_STOP);
        instruction += instructionsBeforeFinalRead;
        bytes.push_back(i2dat());
        now += std::chrono::microseconds(20);
        EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_STOP);
        return bytes;
    }

    // A random read: the word address written, then a repeated START and the read sequence.
    std::vector<std::uint8_t> readAt(std::uint8_t wordAddress, std::size_t count)
    {
        EXPECT_TRUE(begin(0xA0));
        EXPECT_TRUE(send(wordAddress));
        return readSequence(0x50, count);
    }

    static std::vector<std::uint8_t> stored(std::size_t from, std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(0x10 + from + i));
        return bytes;
    }

    Eeprom24 eeprom{k24C02, stored(0, 16)};
    CountingTarget target{eeprom};
    unsigned interrupts = 0;
    I2cMaster master{[this] { ++interrupts; }};
    SimTime now{std::chrono::milliseconds(1)};
    std::uint64_t instruction = 0;
    bool wholeWrites = true;
    unsigned instructionsBeforeFinalRead = 0;
};

TEST_F(I2cMasterTest, ByteTakesNineBitTimesThenRaisesDoneAndTheInterrupt)
{
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA0, now);

    EXPECT_FALSE(master.readI2cs(now + kByte100kHz - SimDuration{1}) & fx2::reg::I2CS_DONE);
    EXPECT_EQ(interrupts, 0u);
    EXPECT_EQ(master.readI2cs(now + kByte100kHz) & (fx2::reg::I2CS_DONE | fx2::reg::I2CS_ACK | fx2::reg::I2CS_START),
              fx2::reg::I2CS_DONE | fx2::reg::I2CS_ACK);
    EXPECT_EQ(interrupts, 1u);
}

TEST_F(I2cMasterTest, FourHundredKilohertzIsFourTimesFaster)
{
    master.writeI2ctl(fx2::reg::I2CTL_400KHZ);
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA0, now);
    EXPECT_TRUE(master.readI2cs(now + kByte100kHz / 4) & fx2::reg::I2CS_DONE);
}

TEST_F(I2cMasterTest, WriteSequenceStoresTheBytesAtStop)
{
    ASSERT_TRUE(begin(0xA0));
    ASSERT_TRUE(send(0x02));
    ASSERT_TRUE(send(0xAB));
    ASSERT_TRUE(send(0xCD));
    stop();

    EXPECT_EQ(eeprom.contents()[2], 0xAB);
    EXPECT_EQ(eeprom.contents()[3], 0xCD);
    EXPECT_TRUE(eeprom.writing(now)) << "STOP starts the write cycle";
}

TEST_F(I2cMasterTest, AbsentAddressIsNotAcknowledged)
{
    EXPECT_FALSE(begin(0xA2));
    stop();
    EXPECT_FALSE(begin(0xA0 | 0x0E));
}

struct ReadCase {
    std::size_t count;
};

class I2cMasterReads : public I2cMasterTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(I2cMasterReads, ReadSequenceClocksExactlyTheBytesAsked)
{
    EXPECT_EQ(readAt(0x01, GetParam().count), stored(0x01, GetParam().count));
    EXPECT_EQ(target.reads, GetParam().count) << "the final read after STOP must not clock another byte";
    EXPECT_EQ(master.strayBytes(), 0u);
    EXPECT_FALSE(target.lastAcked) << "the master does not acknowledge the last byte";
}

INSTANTIATE_TEST_SUITE_P(Lengths, I2cMasterReads, ::testing::Values(ReadCase{1}, ReadCase{2}, ReadCase{4}));

TEST_F(I2cMasterTest, HeldBusGivesBusErrorAndAddressesNobody)
{
    master.setBusHeld(true);
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA1, now);
    now += kByte100kHz;

    const std::uint8_t status = master.readI2cs(now);
    EXPECT_TRUE(status & fx2::reg::I2CS_BERR);
    EXPECT_TRUE(status & fx2::reg::I2CS_DONE);
    EXPECT_FALSE(status & fx2::reg::I2CS_ACK);
    i2dat();
    EXPECT_EQ(target.reads, 0u);

    master.setBusHeld(false);
    EXPECT_TRUE(begin(0xA0));
    EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_BERR) << "BERR lasts until the next byte";
}

// A controller that has met a bus error takes a new START once the bus is free; given a STOP
// instead, it never sends it, and every START after that ends with BERR.
TEST_F(I2cMasterTest, AfterABusErrorAStartWorksAndAStopWedgesTheController)
{
    master.setBusHeld(true);
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA0, now);
    now += kByte100kHz;
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_BERR);
    master.setBusHeld(false);
    EXPECT_EQ(readAt(0x04, 2), stored(0x04, 2)) << "a new START, with no STOP before it";

    master.failNextStarts(1);
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA0, now);
    now += kByte100kHz;
    ASSERT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_BERR);
    setI2cs(fx2::reg::I2CS_STOP);
    now += kByte100kHz * 10;
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_STOP) << "never sent";
    EXPECT_TRUE(master.wedged());
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA0, now);
    now += kByte100kHz;
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_BERR);
}

TEST_F(I2cMasterTest, ABusErrorCanStrikeDuringTheStop)
{
    master.failNextStop();
    EXPECT_EQ(readAt(0x00, 2), stored(0x00, 2));
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_BERR) << "raised as the STOP went out";
    EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_STOP);
}

// The manual's read sequence: "Read the final byte from I2DAT immediately (the next
// instruction) after setting the STOP bit", or the read starts nine more SCL pulses.
TEST_F(I2cMasterTest, FinalReadLaterThanTheNextInstructionClocksAStrayByteAfterTheStop)
{
    instructionsBeforeFinalRead = 1;
    EXPECT_EQ(readAt(0x02, 2), stored(0x02, 2)) << "the late read still hands over the byte";
    EXPECT_EQ(master.strayBytes(), 1u);
    EXPECT_EQ(target.reads, 2u) << "no target answers clocks without a START";
    EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_DONE) << "the stray byte holds the bus";

    setI2cs(fx2::reg::I2CS_START);
    EXPECT_THROW(master.writeI2dat(0xA0, now), Unmodelled) << "a START cannot begin while it runs";
}

TEST_F(I2cMasterTest, ReadAfterTheFinalByteWithoutStopClocksAnUnacknowledgedByte)
{
    EXPECT_TRUE(begin(0xA1));
    setI2cs(fx2::reg::I2CS_LASTRD);
    i2dat();
    waitDone();
    i2dat();
    waitDone();
    EXPECT_EQ(target.reads, 2u);
    EXPECT_FALSE(target.lastAcked);
    EXPECT_EQ(i2dat(), 0xFF) << "the EEPROM let SDA go after the first unacknowledged byte";
}

TEST_F(I2cMasterTest, LastReadStaysAsWrittenPastTheStop)
{
    readAt(0x00, 2);
    EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_LASTRD) << "the STOP was written whole";

    wholeWrites = false;
    setI2cs(fx2::reg::I2CS_LASTRD);
    stop();
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_LASTRD) << "the chip does not clear it at the STOP";
}

// An 8-byte read, a START on a bus held low (BERR, and no STOP after it), then, once the bus is
// let go, a 2-byte read. Setting the control bits with `I2CS |= bit` writes back the
// LASTRD of the first read, so the next read's first byte goes unacknowledged and the EEPROM
// lets go of SDA for the second.
class I2cMasterWriteStyles : public I2cMasterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(I2cMasterWriteStyles, ReadAfterABusErrorGivesTheStoredBytesOnlyWithWholeWrites)
{
    wholeWrites = GetParam();
    EXPECT_EQ(readAt(0x00, 8), stored(0x00, 8));

    master.setBusHeld(true);
    setI2cs(fx2::reg::I2CS_START);
    master.writeI2dat(0xA0, now);
    now += kByte100kHz;
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_BERR);
    master.setBusHeld(false);

    const auto bytes = readAt(0x08, 2);
    if (wholeWrites)
        EXPECT_EQ(bytes, stored(0x08, 2));
    else
        EXPECT_NE(bytes, stored(0x08, 2));
}

INSTANTIATE_TEST_SUITE_P(I2csWrites, I2cMasterWriteStyles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Whole" : "ReadModifyWrite");
                         });

} // namespace
