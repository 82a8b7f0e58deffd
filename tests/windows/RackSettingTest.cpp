// SPDX-License-Identifier: MIT
// How the simulated QORVEL.dll reads its rack setting, and which requests its faults hit.
#include "RackSetting.h"

#include "BoardIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rack::FaultTarget;
using rack::ParseRackSetting;
using rack::RackSetting;
using rack::StandingFault;
using rack::VendorRequest;

// A board as "kind@index part faults" so that a whole setting compares as one string.
std::string Describe(const RackSetting& setting)
{
    static const char* const kTargets[] = {"load", "write", "readback"};
    std::ostringstream text;
    for (const auto& board : setting.Boards) {
        text << board.Kind->Key << '@' << board.Index << ' ' << board.Part.Name;
        for (const StandingFault& fault : board.Faults) {
            text << ' ' << kTargets[static_cast<int>(fault.Target)];
            if (fault.Garble)
                text << "~garble";
            else
                text << '=' << fault.Status;
            if (fault.Times)
                text << '*' << *fault.Times;
        }
        if (board.Replug)
            text << " replug";
        text << ';';
    }
    return text.str();
}

struct SettingCase {
    const char* Name;
    const char* Text;
    const char* Boards;
    std::size_t Errors;
};

void PrintTo(const SettingCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RackSettingText : public testing::TestWithParam<SettingCase> {};

TEST_P(RackSettingText, GivesTheBoardsAndNamesWhatItCannotRead)
{
    const RackSetting setting = ParseRackSetting(GetParam().Text);
    EXPECT_EQ(Describe(setting), GetParam().Boards);
    EXPECT_EQ(setting.Errors.size(), GetParam().Errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RackSettingText,
    testing::Values(
        SettingCase{"Default", rack::kDefaultRack, "old@0 24C02;new@2 24C02;corrupt@5 24C02;", 0},
        SettingCase{"Empty", "", "", 0}, SettingCase{"LastIndexWithBigEeprom", "old@31:24c64", "old@31 24C64;", 0},
        SettingCase{"EveryKindAnySeparator",
                    "corrupt-silent@1 corrupt-zero@2\ncorrupt-other@3\talready-new@4,foreign@5",
                    "corrupt-silent@1 24C02;corrupt-zero@2 24C02;corrupt-other@3 24C02;already-new@4 24C02;"
                    "foreign@5 24C02;",
                    0},
        SettingCase{"CommentsAndBlankLines", "# the rack\r\nold@0  # factory fresh\r\n\r\nnew@1\r\n",
                    "old@0 24C02;new@1 24C02;", 0},
        SettingCase{"FaultAndPart", "old@3:fail-load=7:24c64", "old@3 24C64 load=7;", 0},
        SettingCase{"TwoFaultsOneLimited", "old@3:fail-write=9*1:mismatch", "old@3 24C02 write=9*1 readback~garble;",
                    0},
        SettingCase{"LargestStatus", "old@3:fail-readback=4294967295", "old@3 24C02 readback=4294967295;", 0},
        SettingCase{"LaterEntryReplaces", "old@1,new@1", "new@1 24C02;", 0},
        SettingCase{"Replug", "old@1:replug:24c64,old@2", "old@1 24C64 replug;old@2 24C02;", 0},
        SettingCase{"BadBoards", "old@32,old,@3,bogus@1,old@-1,old@1x", "", 6},
        SettingCase{"BadOptions",
                    "old@1:fail-write,old@2:fail-write=0,old@3:24c99,old@4:mismatch*x,old@5:fail-write=1x", "", 5},
        SettingCase{"BadEntrySkipped", "old@0,nonsense,new@2", "old@0 24C02;new@2 24C02;", 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// A garbled file of any size costs a bounded amount: what is read, and the errors kept.
std::string Repeated(std::string_view entry, std::size_t bytes)
{
    std::string text(entry);
    while (text.size() < bytes)
        text += text;
    return text;
}

std::size_t Bytes(const std::vector<std::string>& lines)
{
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size();
    return bytes;
}

TEST(RackSettingBounds, HugeGarbledTextKeepsTheBoardsBeforeTheCutAndAFewErrors)
{
    const RackSetting setting = ParseRackSetting("old@0 new@2\n" + Repeated("bogus@1,", 4 << 20));
    EXPECT_EQ(Describe(setting), "old@0 24C02;new@2 24C02;");
    ASSERT_EQ(setting.Errors.size(), rack::kMaxErrors + 2);
    EXPECT_EQ(setting.Errors.front().rfind("longer than 65536 bytes", 0), 0u) << setting.Errors.front();
    EXPECT_EQ(setting.Errors.back().rfind("and ", 0), 0u) << setting.Errors.back();
    EXPECT_LT(Bytes(setting.Errors), 4096u);
}

TEST(RackSettingBounds, EntryCutByTheBoundIsLeftOutNotMisread)
{
    std::string text = "old@1";
    text.resize(rack::kMaxSettingBytes - 3, ' ');
    text += "old@31"; // cut after "old@3" by the bound
    const RackSetting setting = ParseRackSetting(text);
    EXPECT_EQ(Describe(setting), "old@1 24C02;");
    EXPECT_EQ(setting.Errors.size(), 1u);
}

TEST(RackSettingBounds, LongEntriesAreQuotedShort)
{
    const std::string entry = "old@" + std::string(10000, '7');
    const RackSetting setting = ParseRackSetting(entry + ",old@2:" + std::string(10000, 'x'));
    ASSERT_EQ(setting.Errors.size(), 2u);
    for (const std::string& error : setting.Errors)
        EXPECT_LT(error.size(), 300u) << error;
}

TEST(RackSettingBounds, FileIsReadOnlyAsFarAsTheBound)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kv4810-rack-bounds.txt";
    {
        std::ofstream file(path, std::ios::binary);
        file << Repeated("old@1 ", 1 << 20);
    }
    const std::optional<std::string> text = rack::ReadRackFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), rack::kMaxSettingBytes + 1);
    EXPECT_EQ(ParseRackSetting(*text).Errors.size(), 1u) << "says it was cut";
    EXPECT_FALSE(rack::ReadRackFile(path).has_value()) << "no file";
}

struct HitCase {
    const char* Name;
    StandingFault Fault;
    VendorRequest Call;
    bool Hit;
};

void PrintTo(const HitCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StandingFaultHits : public testing::TestWithParam<HitCase> {};

TEST_P(StandingFaultHits, OnlyTheRequestsOfItsStep)
{
    EXPECT_EQ(rack::Hits(GetParam().Fault, GetParam().Call), GetParam().Hit);
}

constexpr StandingFault kLoad{FaultTarget::FirmwareLoad, false, 7};
constexpr StandingFault kWrite{FaultTarget::HeaderWrite, false, 9};
constexpr StandingFault kReadBack{FaultTarget::ReadBack, false, 4};

// The requests of a scan and of an update, as the DLL receives them.
constexpr VendorRequest kHoldCore{true, FX2_REQ_RAM, fx2::reg::CPUCS, 1};
constexpr VendorRequest kFirmwareChunk{true, FX2_REQ_RAM, 0x0100, 16};
constexpr VendorRequest kControllerByteRead{false, FX2_REQ_RAM, fx2::reg::USBCS, 1};
constexpr VendorRequest kRamWrite{true, FX2_REQ_RAM, 0, BOOT_HEADER_LENGTH};
constexpr VendorRequest kHeaderWrite{true, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH};
constexpr VendorRequest kWipe{true, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR + BOOT_MARKER_OFFSET, 1};
constexpr VendorRequest kHeaderRead{false, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH, false};
constexpr VendorRequest kHeaderReadBack{false, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH, true};
constexpr VendorRequest kProductIdRead{false, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR + BOOT_PID_OFFSET, 2};

INSTANTIATE_TEST_SUITE_P(Cases, StandingFaultHits,
                         testing::Values(HitCase{"LoadHold", kLoad, kHoldCore, true},
                                         HitCase{"LoadChunk", kLoad, kFirmwareChunk, true},
                                         HitCase{"LoadMissesControllerRead", kLoad, kControllerByteRead, false},
                                         HitCase{"WriteHeader", kWrite, kHeaderWrite, true},
                                         HitCase{"WriteMissesWipe", kWrite, kWipe, false},
                                         HitCase{"WriteMissesRamWrite", kWrite, kRamWrite, false},
                                         HitCase{"ReadBack", kReadBack, kHeaderReadBack, true},
                                         HitCase{"ReadBackMissesTheReadBeforeTheWrite", kReadBack, kHeaderRead, false},
                                         HitCase{"ReadBackMissesClassification", kReadBack, kProductIdRead, false},
                                         HitCase{"ReadBackMissesWrite", kReadBack, kHeaderWrite, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
