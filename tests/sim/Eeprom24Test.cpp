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

    std::uint8_t WriteByte() const { return static_cast<std::uint8_t>(part_.Part().BusAddress << 1); }
    std::uint8_t ReadByte() const { return static_cast<std::uint8_t>(WriteByte() | 1); }

    bool AddressWord(std::size_t address, SimTime at)
    {
        bool acked = part_.Start(WriteByte(), at);
        for (unsigned i = part_.Part().AddressBytes; i-- > 0;)
            acked = part_.Write(static_cast<std::uint8_t>(address >> (8 * i)), at) && acked;
        return acked;
    }

    bool Write(std::size_t address, const std::vector<std::uint8_t>& bytes, SimTime at)
    {
        bool acked = AddressWord(address, at);
        for (std::uint8_t byte : bytes)
            acked = part_.Write(byte, at) && acked;
        part_.Stop(at);
        return acked;
    }

    std::vector<std::uint8_t> ReadOn(std::size_t count, SimTime at)
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes.push_back(part_.Read(i + 1 < count, at));
        part_.Stop(at);
        return bytes;
    }

    std::vector<std::uint8_t> RandomRead(std::size_t address, std::size_t count, SimTime at)
    {
        AddressWord(address, at);
        EXPECT_TRUE(part_.Start(ReadByte(), at));
        return ReadOn(count, at);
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
    const std::size_t pageStart = part.PageSize * 2;

    ASSERT_TRUE(master.Write(pageStart + part.PageSize - 2, {1, 2, 3, 4}, 0ms));

    const auto memory = eeprom.Contents();
    EXPECT_EQ(memory[pageStart + part.PageSize - 2], 1);
    EXPECT_EQ(memory[pageStart + part.PageSize - 1], 2);
    EXPECT_EQ(memory[pageStart], 3);
    EXPECT_EQ(memory[pageStart + 1], 4);
    EXPECT_EQ(memory[pageStart + part.PageSize], 0xFF) << "the next page must stay untouched";
}

TEST_P(EepromParts, DoesNotAcknowledgeDuringTheWriteCycle)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    const SimTime stopAt = SimTime{std::chrono::milliseconds(3)};
    master.Write(0, {0x55}, stopAt);

    EXPECT_FALSE(eeprom.Start(master.WriteByte(), stopAt + Eeprom24::kWriteCycle - SimDuration{1}));
    EXPECT_TRUE(eeprom.Start(master.WriteByte(), stopAt + Eeprom24::kWriteCycle));
}

TEST_P(EepromParts, RandomSequentialAndCurrentAddressReads)
{
    const EepromPart part = GetParam();
    std::vector<std::uint8_t> contents(part.Size);
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<std::uint8_t>(i * 7 + 3);
    Eeprom24 eeprom(part, contents);
    Master master(eeprom);

    const std::size_t start = part.PageSize - 1; // a sequential read crosses pages freely
    EXPECT_EQ(master.RandomRead(start, 3, 0ms),
              (std::vector<std::uint8_t>{contents[start], contents[start + 1], contents[start + 2]}));
    ASSERT_TRUE(eeprom.Start(master.ReadByte(), 0ms));
    EXPECT_EQ(master.ReadOn(1, 0ms), std::vector<std::uint8_t>{contents[start + 3]});
    EXPECT_EQ(master.RandomRead(part.Size - 1, 2, 0ms),
              (std::vector<std::uint8_t>{contents[part.Size - 1], contents[0]}))
        << "the pointer rolls over at the end of the array";
}

TEST_P(EepromParts, RepeatedStartAbandonsAnUncommittedWrite)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    master.AddressWord(4, 0ms);
    eeprom.Write(0x11, 0ms);
    ASSERT_TRUE(eeprom.Start(master.ReadByte(), 0ms));
    eeprom.Stop(0ms);

    EXPECT_EQ(eeprom.Contents()[4], 0xFF);
    EXPECT_FALSE(eeprom.Writing(0ms));
}

TEST_P(EepromParts, DeadPartAcknowledgesNothing)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    eeprom.SetResponding(false);

    EXPECT_FALSE(eeprom.Start(master.WriteByte(), 0ms));
    EXPECT_FALSE(eeprom.Start(master.ReadByte(), 0ms));
    EXPECT_FALSE(eeprom.Write(0, 0ms));
}

TEST_P(EepromParts, AnswersOnlyItsOwnBusAddress)
{
    Eeprom24 eeprom(GetParam(), {});
    Master master(eeprom);
    EXPECT_FALSE(eeprom.Start(static_cast<std::uint8_t>(master.WriteByte() ^ 0x02), 0ms));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EepromParts, ::testing::Values(k24C02, k24C64),
                         [](const auto& info) { return std::string(info.param.Name); });

struct PowerCut {
    SimDuration Into;
    std::size_t BytesWithNewValue;
};

class EepromPowerCut : public ::testing::TestWithParam<PowerCut> {};

TEST_P(EepromPowerCut, BytesProgrammedBeforeTheCutKeepTheirNewValue)
{
    Eeprom24 eeprom(k24C02, std::vector<std::uint8_t>(256, 0xAA));
    Master master(eeprom);
    const SimTime stopAt = SimTime{std::chrono::milliseconds(1)};
    master.Write(8, {0, 1, 2, 3, 4, 5, 6, 7}, stopAt);

    eeprom.LosePower(stopAt + GetParam().Into);

    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t expected = i < GetParam().BytesWithNewValue ? static_cast<std::uint8_t>(i) : 0xAA;
        EXPECT_EQ(eeprom.Contents()[8 + i], expected) << "byte " << i;
    }
    EXPECT_TRUE(eeprom.Start(master.WriteByte(), stopAt + GetParam().Into)) << "the cut ends the write cycle";
}

INSTANTIATE_TEST_SUITE_P(Cuts, EepromPowerCut,
                         ::testing::Values(PowerCut{SimDuration{0}, 0}, PowerCut{Eeprom24::kWriteCycle / 2, 4},
                                           PowerCut{Eeprom24::kWriteCycle * 7 / 8 - SimDuration{1}, 6},
                                           PowerCut{Eeprom24::kWriteCycle, 8}));

TEST(Eeprom24, ByteTheMasterDoesNotAcknowledgeEndsTheRead)
{
    Eeprom24 eeprom(k24C02, {0x11, 0x22, 0x33});
    Master master(eeprom);
    master.AddressWord(0, 0ms);
    ASSERT_TRUE(eeprom.Start(master.ReadByte(), 0ms));

    EXPECT_EQ(eeprom.Read(false, 0ms), 0x11);
    EXPECT_EQ(eeprom.Read(true, 0ms), 0xFF) << "SDA is let go: the pull-up reads as ones";
    EXPECT_EQ(eeprom.Read(false, 0ms), 0xFF);

    ASSERT_TRUE(eeprom.Start(master.ReadByte(), 0ms));
    EXPECT_EQ(eeprom.Read(false, 0ms), 0x22) << "a new START reads on from where the part stopped";
}

} // namespace
