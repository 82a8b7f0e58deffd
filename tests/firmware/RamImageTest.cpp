// SPDX-License-Identifier: MIT
// The committed firmware table: chunks the loader can send, that fit the smallest FX2 and
// carry a reset vector.
#include <gtest/gtest.h>

#include <map>

#include "VendAxes.h"

namespace {

constexpr std::uint32_t kSmallestFx2Ram = 0x2000;
constexpr std::uint8_t kLongJump = 0x02;

std::map<std::uint32_t, std::uint8_t> ImageBytes()
{
    std::map<std::uint32_t, std::uint8_t> bytes;
    for (const TRAMChunk& chunk : RAMImage) {
        for (std::size_t i = 0; i < chunk.Data.size(); ++i)
            EXPECT_TRUE(bytes.emplace(chunk.Address + i, chunk.Data[i]).second)
                << "address " << chunk.Address + i << " written twice";
    }
    return bytes;
}

TEST(RamImage, EveryChunkHoldsOneToSixteenBytes)
{
    for (const TRAMChunk& chunk : RAMImage) {
        EXPECT_GE(chunk.Data.size(), 1u) << chunk.Address;
        EXPECT_LE(chunk.Data.size(), 16u) << chunk.Address;
    }
}

TEST(RamImage, NoAddressIsWrittenTwiceAndAllFitTheSmallestFx2)
{
    const auto bytes = ImageBytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(bytes.rbegin()->first, kSmallestFx2Ram);
}

TEST(RamImage, StartsWithAJumpAtTheResetVector)
{
    const auto bytes = ImageBytes();
    for (std::uint32_t address = 0; address < 3; ++address)
        ASSERT_TRUE(bytes.contains(address));
    EXPECT_EQ(bytes.at(0), kLongJump);
    const std::uint32_t target = bytes.at(1) << 8 | bytes.at(2);
    EXPECT_TRUE(bytes.contains(target));
}

} // namespace
