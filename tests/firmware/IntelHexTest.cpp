// SPDX-License-Identifier: MIT
// The generator's Intel HEX reader and chunker: every damaged file is refused with the line
// of the fault, and a good file becomes chunks that the loader can send.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FirmwareChunks.h"
#include "HelperFirmwareTableWriter.h"
#include "IntelHex.h"
#include "helper_protocol.h"

namespace {

using firmware_tools::FirmwareChunk;
using firmware_tools::HelperFirmwareTableSource;
using firmware_tools::HexError;
using firmware_tools::MemoryImage;
using firmware_tools::ParseIntelHex;
using firmware_tools::ReadIntelHexFile;
using firmware_tools::SplitIntoChunks;

MemoryImage Parse(const std::string& text)
{
    std::istringstream input(text);
    return ParseIntelHex(input);
}

constexpr const char* kEnd = ":00000001FF\n";

TEST(IntelHex, ReadsDataRecordsAtTheirAddresses)
{
    const MemoryImage image = Parse(":0300000002000AF1\n"
                                    "\n"
                                    ":02010000A5FF59\r\n" +
                                    std::string(kEnd));
    const MemoryImage expected{{0x0000, 0x02}, {0x0001, 0x00}, {0x0002, 0x0A}, {0x0100, 0xA5}, {0x0101, 0xFF}};
    EXPECT_EQ(image, expected);
}

struct BadFile {
    const char* Name;
    std::string Text;
    std::size_t Line;
    const char* Message;
};

std::ostream& operator<<(std::ostream& out, const BadFile& bad)
{
    return out << bad.Name;
}

class IntelHexRefuses : public testing::TestWithParam<BadFile> {};

TEST_P(IntelHexRefuses, NamingTheLineOfTheFault)
{
    const BadFile& bad = GetParam();
    try {
        Parse(bad.Text);
        FAIL() << "accepted " << bad.Name;
    } catch (const HexError& error) {
        EXPECT_EQ(error.Line(), bad.Line);
        EXPECT_NE(std::string(error.what()).find(bad.Message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, IntelHexRefuses,
    testing::Values(BadFile{"BadChecksum", ":0300000002000AF1\n:0100100042AE\n" + std::string(kEnd), 2, "checksum"},
                    BadFile{"NoColon", "0300000002000AF1\n" + std::string(kEnd), 1, "':'"},
                    BadFile{"OddDigits", ":0300000002000AF\n" + std::string(kEnd), 1, "odd"},
                    BadFile{"NotHex", ":03000000020G0AF1\n" + std::string(kEnd), 1, "hex digit"},
                    BadFile{"CountTooLarge", ":0400000002000AF0\n" + std::string(kEnd), 1, "length"},
                    BadFile{"TooShort", ":0000\n" + std::string(kEnd), 1, "length"},
                    BadFile{"ExtendedAddress", ":020000040001F9\n" + std::string(kEnd), 1, "record type"},
                    BadFile{"NoEndRecord", ":0300000002000AF1\n", 1, "end-of-file"},
                    BadFile{"DataAfterEnd", std::string(kEnd) + ":0300000002000AF1\n", 2, "after"},
                    BadFile{"OverlappingData", ":0300000002000AF1\n:02000200AABB97\n" + std::string(kEnd), 2,
                            "0x0002 is given data twice"},
                    BadFile{"PastTopOfMemory", ":02FFFF00AABB9B\n" + std::string(kEnd), 1, "0xFFFF"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.Name); });

TEST(IntelHexFile, ReadsTheFileAtThePathItIsGiven)
{
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "intel_hex_file_test.ihx";
    std::ofstream(path) << ":02010000A5FF59\n" << kEnd;
    EXPECT_EQ(ReadIntelHexFile(path), (MemoryImage{{0x0100, 0xA5}, {0x0101, 0xFF}}));
    std::filesystem::remove(path);
}

TEST(IntelHexFile, SaysWhichFileItCannotOpen)
{
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "no_such_file.ihx";
    try {
        ReadIntelHexFile(path);
        FAIL() << "read a file that is not there";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open " + path.string()), std::string::npos) << error.what();
    }
}

MemoryImage ConsecutiveBytes(std::uint16_t from, std::size_t count)
{
    MemoryImage image;
    for (std::size_t i = 0; i < count; ++i)
        image[static_cast<std::uint16_t>(from + i)] = static_cast<std::uint8_t>(i);
    return image;
}

TEST(RamChunks, CutsRunsAtGapsAndAtEveryMultipleOfTheChunkSize)
{
    MemoryImage image = ConsecutiveBytes(0x0000, 3);
    image.merge(ConsecutiveBytes(0x000E, 20)); // 0x0E..0x21: crosses 0x10 and 0x20
    const auto chunks = SplitIntoChunks(image, 16);

    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0], (FirmwareChunk{0x0000, {0, 1, 2}}));
    EXPECT_EQ(chunks[1], (FirmwareChunk{0x000E, {0, 1}}));
    EXPECT_EQ(chunks[2].Address, 0x0010);
    EXPECT_EQ(chunks[2].Data.size(), 16u);
    EXPECT_EQ(chunks[3], (FirmwareChunk{0x0020, {18, 19}}));
}

TEST(RamChunks, KeepsEveryByteOnceInAddressOrder)
{
    MemoryImage image = ConsecutiveBytes(0x0005, 40);
    image.merge(ConsecutiveBytes(0x0100, 1));
    image.merge(ConsecutiveBytes(0x0200, 16));
    MemoryImage rebuilt;
    std::uint32_t previousEnd = 0;
    for (const FirmwareChunk& chunk : SplitIntoChunks(image, 16)) {
        EXPECT_GE(chunk.Address, previousEnd);
        EXPECT_GE(chunk.Data.size(), 1u);
        EXPECT_LE(chunk.Data.size(), 16u);
        for (std::size_t i = 0; i < chunk.Data.size(); ++i)
            rebuilt[static_cast<std::uint16_t>(chunk.Address + i)] = chunk.Data[i];
        previousEnd = chunk.Address + static_cast<std::uint32_t>(chunk.Data.size());
    }
    EXPECT_EQ(rebuilt, image);
}

// The loader copies each chunk into a scratch buffer of HELPER_FIRMWARE_LARGEST_CHUNK bytes, so the
// table it is given must never hold a longer one.
TEST(ImageTable, RefusesAChunkLongerThanTheLoaderCarries)
{
    const std::vector<std::uint8_t> largest(HELPER_FIRMWARE_LARGEST_CHUNK, 0xA5);
    const std::vector<std::uint8_t> tooLong(HELPER_FIRMWARE_LARGEST_CHUNK + 1, 0xA5);

    EXPECT_NO_THROW(HelperFirmwareTableSource({FirmwareChunk{0x0100, largest}}));
    EXPECT_THROW(HelperFirmwareTableSource({FirmwareChunk{0x0000, {1}}, FirmwareChunk{0x0100, tooLong}}),
                 std::invalid_argument);
}

} // namespace
