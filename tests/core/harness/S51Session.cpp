// SPDX-License-Identifier: MIT
#include "S51Session.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace coretest {

namespace {

std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

std::filesystem::path WriteCommands(const S51Run& run)
{
    auto path = std::filesystem::temp_directory_path() /
                ("core_s51_" + std::to_string(::getpid()) + "_" + run.Hex.stem().string() + ".cmd");
    std::ofstream out(path);
    out << "load \"" << run.Hex.string() << "\"\n"
        << "break " << Hex(run.StopAddress) << "\n"
        << "run\n"
        << "state\n"
        << "dump /h iram 0x00 0xff 16\n"
        << "dump /h sfr 0x80 0xff 16\n";
    if (run.XramLength > 0) {
        out << "dump /h xram " << Hex(run.XramStart) << " " << Hex(run.XramStart + run.XramLength - 1u) << " 16\n";
    }
    out << "quit\n";
    return path;
}

std::string Capture(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        throw std::runtime_error("cannot start: " + command);
    }
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        output.append(buffer, n);
    }
    return output;
}

// A dump line reads "0x<address> <byte> <byte> ... <ascii>"; `count` bytes are taken.
void ParseDumpLine(const std::string& line, unsigned base, unsigned end, std::uint8_t* target)
{
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    unsigned address = static_cast<unsigned>(std::stoul(word, nullptr, 16));
    for (unsigned i = 0; i < 16 && address <= end && fields >> word; ++i, ++address) {
        target[address - base] = static_cast<std::uint8_t>(std::stoul(word, nullptr, 16));
    }
}

S51State ParseOutput(const std::string& output, const S51Run& run)
{
    S51State state;
    state.Xram.resize(run.XramLength);
    bool sawState = false;
    std::uint8_t* target = nullptr;
    unsigned base = 0;
    unsigned end = 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (const auto at = line.find("Inst= "); at != std::string::npos) {
            // s51 also counts the instruction its breakpoint stops on (two NOPs before a
            // breakpoint report Inst= 3), which has not run.
            state.Instructions = std::stoull(line.substr(at + 6)) - 1;
            sawState = true;
        } else if (line.rfind("Total time since last reset", 0) == 0) {
            state.Clocks = std::stoull(line.substr(line.rfind('(') + 1));
        } else if (line.rfind("dump /h iram", 0) == 0) {
            target = state.Iram.data(), base = 0x00, end = 0xFF;
        } else if (line.rfind("dump /h sfr", 0) == 0) {
            target = state.Sfr.data(), base = 0x80, end = 0xFF;
        } else if (line.rfind("dump /h xram", 0) == 0) {
            target = state.Xram.data(), base = run.XramStart, end = run.XramStart + run.XramLength - 1u;
        } else if (target && line.rfind("0x", 0) == 0) {
            ParseDumpLine(line, base, end, target);
        }
    }
    if (!sawState) {
        throw std::runtime_error("s51 printed no state for " + run.Hex.string() + ":\n" + output);
    }
    return state;
}

} // namespace

S51State RunS51(const S51Run& run)
{
    const std::filesystem::path commands = WriteCommands(run);
    const std::string output = Capture("timeout " + std::to_string(run.TimeoutSeconds) + " '" + run.S51.string() +
                                       "' -b -t 8052 -C '" + commands.string() + "' </dev/null 2>&1");
    std::filesystem::remove(commands);
    return ParseOutput(output, run);
}

} // namespace coretest
