// SPDX-License-Identifier: MIT
#include "Eeprom24.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace sim;
using namespace std::chrono_literals;

// Drives a part the way a master does, one bus operation at a time.
class Master {
public:
    explicit Master(Eeprom24& part) : part_(part) {}

    std::uint8_t writeByte() const { return static_cast<std::uint8_t>(part_.part().busAddress << 1); }
    std::uint8_t readByte() const { return static_cast<std::uint8_t>(writeByte() | 1); }

    bool addressWord(std::size_t address, SimTime at)
    {
        bool acked = part_.start(writeByte(), at);
        for (unsigned i = part_.part().addressBytes; i-- > 0;)
            acked = part_.write(static_cast<std::uint8_t>(address >> (8 * i)), at) && acked;
        return acked;
    }

    bool write(std::size_t address, const std::vector<std::uint8_t>& bytes, SimTime at)
    {
        bool acked = addressWord(address, at);
        for (std::uint8_t byte : bytes)
            acked = part_.write(byte, at) && acked;
        part_.stop(at);
        return acked;
    }

    std::vector<std::uint8_t> readOn(std::size_t count, SimTime at)
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes.push_back(part_.read(i + 1 < count, at));
        part_.stop(at);
        return bytes;
    }

    std::vector<std::uint8_t> randomRead(std::size_t address, std::size_t count, SimTime at)
    {
        addressWord(address, at);
        EXPECT_TRUE(part_.start(readByte(), at));
        return readOn(count, at);
    }

private:
    Eeprom24& part_;
};

class EepromParts : public ::testing::TestWithParam<EepromPart> {};

TEST_P(EepromParts, PageWritePastThePageEndWrapsToThePageStart)
{
    const EepromPart part = GetParam();
    Eeprom24 eeprom(part, {});
    Master master(eeprom);
    const std::size_t pageStart = part.pageSize * 2;

    ASSERT_TRUE(master.write(pageStart + part.pageSize - 2, {1, 2, 3, 4}, 0ms));

    const auto memory = eeprom.contents();
    EXPECT_EQ(memory[pageStart + part.pageSize - 2], 1);
    EXPECT_EQ(memory[pageStart + part.pageSize - 1], 2);
    EXPECT_EQ(memory[pageStart], 3);
    EXPECT_EQ(memory[pageStart + 1], 4);
    EXPECT_EQ(memory[pageStart + part.pageSize], 0xFF) << "the next page must stay untouched";
}

TEST_P(EepromParts, DoesNotAcknowledgeDuringTheWriteCycle)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    const SimTime stopAt = SimTime{std::chrono::milliseconds(3)};
    master.write(0, {0x55}, stopAt);

    EXPECT_FALSE(eeprom.start(master.writeByte(), stopAt + Eeprom24::kWriteCycle - SimDuration{1}));
    EXPECT_TRUE(eeprom.start(master.writeByte(), stopAt + Eeprom24::kWriteCycle));
}

TEST_P(EepromParts, RandomSequentialAndCurrentAddressReads)
{
    const EepromPart part = GetParam();
    std::vector<std::uint8_t> contents(part.size);
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<std::uint8_t>(i * 7 + 3);
    Eeprom24 eeprom(part, contents);
    Master master(eeprom);

    const std::size_t start = part.pageSize - 1; // a sequential read crosses pages freely
    EXPECT_EQ(master.randomRead(start, 3, 0ms),
              (std::vector<std::uint8_t>{contents[start], contents[start + 1], contents[start + 2]}));
    ASSERT_TRUE(eeprom.start(master.readByte(), 0ms));
    EXPECT_EQ(master.readOn(1, 0ms), std::vector<std::uint8_t>{contents[start + 3]});
    EXPECT_EQ(master.randomRead(part.size - 1, 2, 0ms),
              (std::vector<std::uint8_t>{contents[part.size - 1], contents[0]}))
        << "the pointer rolls over at the end of the array";
}

TEST_P(EepromParts, RepeatedStartAbandonsAnUncommittedWrite)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    master.addressWord(4, 0ms);
    eeprom.write(0x11, 0ms);
    ASSERT_TRUE(eeprom.start(master.readByte(), 0ms));
    eeprom.stop(0ms);

    EXPECT_EQ(eeprom.contents()[4], 0xFF);
    EXPECT_FALSE(eeprom.writing(0ms));
}

TEST_P(EepromParts, DeadPartAcknowledgesNothing)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    eeprom.setResponding(false);

    EXPECT_FALSE(eeprom.start(master.writeByte(), 0ms));
    EXPECT_FALSE(eeprom.start(master.readByte(), 0ms));
    EXPECT_FALSE(eeprom.write(0, 0ms));
}

TEST_P(EepromParts, AnswersOnlyItsOwnBusAddress)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    EXPECT_FALSE(eeprom.start(static_cast<std::uint8_t>(master.writeByte() ^ 0x02), 0ms));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EepromParts, ::testing::Values(k24C02, k24C64),
                         [](const auto& info) { return std::string(info.param.name); });

struct PowerCut {
    SimDuration into;
    std::size_t bytesWithNewValue;
};

class EepromPowerCut : public ::testing::TestWithParam<PowerCut> {};

TEST_P(EepromPowerCut, BytesProgrammedBeforeTheCutKeepTheirNewValue)
{
    Eeprom24 eeprom(k24C02, std::vector<std::uint8_t>(256, 0xAA));
    Master master(eeprom);
    const SimTime stopAt = SimTime{std::chrono::milliseconds(1)};
    master.write(8, {0, 1, 2, 3, 4, 5, 6, 7}, stopAt);

    eeprom.losePower(stopAt + GetParam().into);

    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t expected = i < GetParam().bytesWithNewValue ? static_cast<std::uint8_t>(i) : 0xAA;
        EXPECT_EQ(eeprom.contents()[8 + i], expected) << "byte " << i;
    }
    EXPECT_TRUE(eeprom.start(master.writeByte(), stopAt + GetParam().into)) << "the cut ends the write cycle";
}

INSTANTIATE_TEST_SUITE_P(Cuts, EepromPowerCut,
                         ::testing::Values(PowerCut{SimDuration{0}, 0}, PowerCut{Eeprom24::kWriteCycle / 2, 4},
                                           PowerCut{Eeprom24::kWriteCycle * 7 / 8 - SimDuration{1}, 6},
                                           PowerCut{Eeprom24::kWriteCycle, 8}));

TEST(Eeprom24, ByteTheMasterDoesNotAcknowledgeEndsTheRead)
{
    Eeprom24 eeprom(k24C02, {0x11, 0x22, 0x33});
    Master master(eeprom);
    master.addressWord(0, 0ms);
    ASSERT_TRUE(eeprom.start(master.readByte(), 0ms));

    EXPECT_EQ(eeprom.read(false, 0ms), 0x11);
    EXPECT_EQ(eeprom.read(true, 0ms), 0xFF) << "SDA is let go: the pull-up reads as ones";
    EXPECT_EQ(eeprom.read(false, 0ms), 0xFF);

    ASSERT_TRUE(eeprom.start(master.readByte(), 0ms));
    EXPECT_EQ(eeprom.read(false, 0ms), 0x22) << "a new START reads on from where the part stopped";
}

} // namespace
