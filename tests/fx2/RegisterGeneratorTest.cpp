// SPDX-License-Identifier: MIT
// Runs the register generator on small tables and reads what it writes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct GeneratorRun {
    int Status;
    std::string Output; // standard output and error together, blanks folded to one space
};

// Compares the words a reader sees, wherever the message breaks its lines.
std::string WithSingleSpaces(const std::string& text)
{
    std::string folded;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space)
            folded += c;
        else if (!folded.empty() && folded.back() != ' ')
            folded += ' ';
    }
    return folded;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RegisterGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) / "fx2_table_tests" / test->test_suite_name() / test->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    GeneratorRun Generate(const std::string& table) const
    {
        std::ofstream(dir_ / "registers.txt") << table;
        const std::string command = std::string("\"" KV4810_REGISTER_GENERATOR "\" \"") +
                                    (dir_ / "registers.txt").string() + "\" \"" + SdccHeader().string() + "\" \"" +
                                    CxxHeader().string() + "\" 2>&1";
        GeneratorRun run{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            run.Output += buffer;
        run.Status = pclose(pipe);
        run.Output = WithSingleSpaces(run.Output);
        return run;
    }

    fs::path SdccHeader() const { return dir_ / "fx2regs.h"; }
    fs::path CxxHeader() const { return dir_ / "Fx2Registers.h"; }

private:
    fs::path dir_;
};

const char kSmallTable[] = R"(# a comment; with [brackets]
buffer 0xE740 EP0BUF 64   # trailing comment
xdata 0xE600 CPUCS  -  -  PORTCSTB CLKSPD1 CLKSPD0 CLKINV CLKOE 8051RES
field CPUCS CLKSPD CLKSPD1 CLKSPD0
alias CPUCS PRTCSTB PORTCSTB
sfr   0x91  EXIF   IE5 IE4 I2CINT USBINT - - - -
)";

TEST_F(RegisterGenerator, WritesBothHeadersFromOneTable)
{
    const GeneratorRun run = Generate(kSmallTable);
    ASSERT_EQ(run.Status, 0) << run.Output;

    const std::string cxx = ReadFile(CxxHeader());
    for (const char* line :
         {"inline constexpr std::uint16_t EP0BUF_FIRST = 0xE740;",
          "inline constexpr std::uint16_t EP0BUF_LAST = 0xE77F;", "inline constexpr std::uint16_t CPUCS = 0xE600;",
          "inline constexpr std::uint8_t CPUCS_PORTCSTB = 0x20;", "inline constexpr std::uint8_t CPUCS_8051RES = 0x01;",
          "inline constexpr std::uint8_t CPUCS_CLKSPD = 0x18;", "inline constexpr std::uint8_t CPUCS_PRTCSTB = 0x20;",
          "inline constexpr std::uint8_t EXIF = 0x91;", "inline constexpr std::uint8_t EXIF_USBINT = 0x10;",
          "namespace fx2::reg {", "namespace fx2::sfr {"})
        EXPECT_NE(cxx.find(line), std::string::npos) << line;
    // Registers in XDATA and their bits in fx2::reg, SFRs and theirs in fx2::sfr.
    const std::size_t sfrSpace = cxx.find("namespace fx2::sfr {");
    EXPECT_LT(cxx.find("CPUCS_8051RES"), sfrSpace);
    EXPECT_GT(cxx.find("EXIF = 0x91"), sfrSpace);
    EXPECT_GT(cxx.find("EXIF_USBINT"), sfrSpace);

    const std::string sdcc = ReadFile(SdccHeader());
    for (const char* line : {"__xdata __at(0xE740) volatile uint8_t EP0BUF[64];", "#define EP0BUF_SIZE 64",
                             "__xdata __at(0xE600) volatile uint8_t CPUCS;", "#define CPUCS_CLKSPD 0x18",
                             "__sfr __at(0x91) EXIF;", "#define EXIF_I2CINT 0x20"})
        EXPECT_NE(sdcc.find(line), std::string::npos) << line;

    for (const std::string& header : {cxx, sdcc})
        EXPECT_NE(header.find("Generated from fx2/registers.txt"), std::string::npos);
}

TEST_F(RegisterGenerator, TakesABufferThatEndsAtTheTopOfXdata)
{
    const GeneratorRun run = Generate("buffer 0xFFF0 TOP 16\n");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(ReadFile(CxxHeader()).find("inline constexpr std::uint16_t TOP_LAST = 0xFFFF;"), std::string::npos);
}

TEST_F(RegisterGenerator, LeavesUnchangedHeadersUntouched)
{
    ASSERT_EQ(Generate(kSmallTable).Status, 0);
    const auto written = fs::last_write_time(CxxHeader());
    fs::last_write_time(CxxHeader(), written - std::chrono::hours(1));

    ASSERT_EQ(Generate(kSmallTable).Status, 0);
    EXPECT_EQ(fs::last_write_time(CxxHeader()), written - std::chrono::hours(1));
}

struct BadTable {
    const char* Name;
    const char* Table;
    const char* Complaint; // part of the generator's message
};

void PrintTo(const BadTable& table, std::ostream* out)
{
    *out << table.Name;
}

class RegisterGeneratorRejects : public RegisterGenerator, public ::testing::WithParamInterface<BadTable> {};

TEST_P(RegisterGeneratorRejects, ATableWithAFault)
{
    const GeneratorRun run = Generate(GetParam().Table);
    EXPECT_NE(run.Status, 0);
    EXPECT_NE(run.Output.find(GetParam().Complaint), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(CxxHeader()));
    EXPECT_FALSE(fs::exists(SdccHeader()));
}

const BadTable kBadTables[] = {
    {"SevenBitCells", "xdata 0xE600 CPUCS - - - - - - CLKOE\n", "7 bit cells"},
    {"RegisterTwice", "xdata 0xE600 CPUCS - - - - - - - -\nxdata 0xE601 CPUCS - - - - - - - -\n",
     "CPUCS is defined twice"},
    {"BitNameTwice", "xdata 0xE600 CPUCS - - - - - - A A\n", "CPUCS_A is defined twice"},
    {"AliasClashesWithBit", "xdata 0xE600 CPUCS - - - - - - A B\nalias CPUCS A B\n", "CPUCS_A is defined twice"},
    {"AddressWithoutPrefix", "xdata E600 CPUCS - - - - - - - -\n", "is not 0x followed by hex digits"},
    {"SfrBelowTheSfrSpace", "sfr 0x20 WRONG - - - - - - - -\n", "outside the space"},
    {"FieldOfUnknownBit", "xdata 0xE600 CPUCS - - - - - - A B\nfield CPUCS AB A C\n", "CPUCS has no bit named C"},
    {"FieldOfUnknownRegister", "field CPUCS AB A B\n", "CPUCS is not a register defined above"},
    {"EmptyBuffer", "buffer 0xE740 EP0BUF 0\n", "is not a positive decimal number"},
    {"BufferPastTheTop", "buffer 0xFFF0 TOP 32\n", "runs past 0xFFFF"},
    {"UnknownKind", "register 0xE600 CPUCS - - - - - - - -\n", "unknown kind of row"},
    {"NameNotAnIdentifier", "xdata 0xE600 CPU-CS - - - - - - - -\n", "is not a C identifier"},
    {"SemicolonInARow", "xdata 0xE600 CPUCS - - - - - - A;B -\n", "belong in comments only"},
    {"TooFewFields", "xdata 0xE600\n", "too few fields"},
    {"AddressPrefixInCapitals", "xdata 0XE600 CPUCS - - - - - - - -\n", "is not 0x followed by hex digits"},
    {"AddressWiderThanAnyNumber", "xdata 0x10000000000000000E600 CPUCS - - - - - - - -\n", "outside the space"},
    {"BufferWithoutSize", "buffer 0xE740 EP0BUF\n", "a buffer row is: buffer ADDRESS NAME SIZE"},
    {"BufferOfHugeSize", "buffer 0xE740 EP0BUF 99999999999999999999\n", "runs past 0xFFFF"},
    {"AliasOfTwoBits", "xdata 0xE600 CPUCS - - - - - - A B\nalias CPUCS C A B\n", "an alias row is"},
    {"FieldOfOneBit", "xdata 0xE600 CPUCS - - - - - - A B\nfield CPUCS C A\n", "a field row is"},
    {"FieldOfABuffer", "buffer 0xE740 EP0BUF 64\nfield EP0BUF AB A B\n", "EP0BUF is not a register defined above"},
    {"BufferNameTakenByABit", "xdata 0xE600 CPUCS - - - - - - A B\nbuffer 0xE740 CPUCS_A 8\n",
     "CPUCS_A is defined twice"},
};

INSTANTIATE_TEST_SUITE_P(Table, RegisterGeneratorRejects, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
