// SPDX-License-Identifier: MIT
// The committed firmware table: chunks the loader can send, that fit the smallest FX2 and
// carry a reset vector.
#include <gtest/gtest.h>

#include <map>

#include "VendAxes.h"

namespace {

constexpr std::uint32_t kSmallestFx2Ram = 0x2000;
constexpr std::uint8_t kLongJump = 0x02;
constexpr std::uint8_t kAbsoluteJump = 0x01;
constexpr std::uint8_t kAbsoluteJumpMask = 0x1F;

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

// LJMP addr16, or AJMP addr11 (opcode aaa00001) inside the first 2 KB.
TEST(RamImage, StartsWithAJumpAtTheResetVector)
{
    const auto bytes = ImageBytes();
    ASSERT_TRUE(bytes.contains(0) && bytes.contains(1));
    const std::uint8_t opcode = bytes.at(0);
    std::uint32_t target = 0;
    if (opcode == kLongJump) {
        ASSERT_TRUE(bytes.contains(2));
        target = bytes.at(1) << 8 | bytes.at(2);
    } else {
        ASSERT_EQ(opcode & kAbsoluteJumpMask, kAbsoluteJump) << "no jump at the reset vector";
        target = (opcode >> 5) << 8 | bytes.at(1);
    }
    EXPECT_TRUE(bytes.contains(target));
    EXPECT_GT(target, 1u) << "a jump to itself";
}

} // namespace
