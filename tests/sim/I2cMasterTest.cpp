// SPDX-License-Identifier: MIT
#include "Eeprom24.h"
#include "Fx2Registers.h"
#include "I2cMaster.h"

#include <gtest/gtest.h>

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
        master.writeI2cs(fx2::reg::I2CS_START, now);
        return send(addressByte);
    }

    void stop()
    {
        master.writeI2cs(fx2::reg::I2CS_STOP, now);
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
            master.writeI2cs(fx2::reg::I2CS_LASTRD, now);
        master.readI2dat(now);  // dummy read
        for (std::size_t left = count; left > 1; --left) {
            waitDone();
            if (left == 2)
                master.writeI2cs(fx2::reg::I2CS_LASTRD, now);
            bytes.push_back(master.readI2dat(now));
        }
        waitDone();
        master.writeI2cs(fx2::reg::I2CS_STOP, now);
        bytes.push_back(master.readI2dat(now));
        now += std::chrono::microseconds(20);
        EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_STOP);
        return bytes;
    }

    Eeprom24 eeprom{k24C02, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}};
    CountingTarget target{eeprom};
    unsigned interrupts = 0;
    I2cMaster master{[this] { ++interrupts; }};
    SimTime now{std::chrono::milliseconds(1)};
};

TEST_F(I2cMasterTest, ByteTakesNineBitTimesThenRaisesDoneAndTheInterrupt)
{
    master.writeI2cs(fx2::reg::I2CS_START, now);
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
    master.writeI2cs(fx2::reg::I2CS_START, now);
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
    ASSERT_TRUE(begin(0xA0));
    ASSERT_TRUE(send(0x01));
    const auto bytes = readSequence(0x50, GetParam().count);

    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < GetParam().count; ++i)
        expected.push_back(static_cast<std::uint8_t>(0x11 + i));
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(target.reads, GetParam().count) << "the final read after STOP must not clock another byte";
    EXPECT_FALSE(target.lastAcked) << "the master does not acknowledge the last byte";
}

INSTANTIATE_TEST_SUITE_P(Lengths, I2cMasterReads, ::testing::Values(ReadCase{1}, ReadCase{2}, ReadCase{4}));

TEST_F(I2cMasterTest, HeldBusGivesBusErrorAndAddressesNobody)
{
    master.setBusHeld(true);
    master.writeI2cs(fx2::reg::I2CS_START, now);
    master.writeI2dat(0xA1, now);
    now += kByte100kHz;

    const std::uint8_t status = master.readI2cs(now);
    EXPECT_TRUE(status & fx2::reg::I2CS_BERR);
    EXPECT_TRUE(status & fx2::reg::I2CS_DONE);
    EXPECT_FALSE(status & fx2::reg::I2CS_ACK);
    master.readI2dat(now);
    EXPECT_EQ(target.reads, 0u);

    master.setBusHeld(false);
    EXPECT_TRUE(begin(0xA0));
    EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_BERR) << "BERR lasts until the next byte";
}

TEST_F(I2cMasterTest, HeldBusKeepsAStopPendingUntilLetGo)
{
    master.setBusHeld(true);
    master.writeI2cs(fx2::reg::I2CS_START, now);
    master.writeI2dat(0xA0, now);
    master.writeI2cs(fx2::reg::I2CS_STOP, now);
    now += kByte100kHz * 10;
    EXPECT_TRUE(master.readI2cs(now) & fx2::reg::I2CS_STOP);

    master.setBusHeld(false);
    master.readI2cs(now);
    now += kByte100kHz;
    EXPECT_FALSE(master.readI2cs(now) & fx2::reg::I2CS_STOP);
}

} // namespace
