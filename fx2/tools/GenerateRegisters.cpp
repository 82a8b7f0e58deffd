// SPDX-License-Identifier: MIT
// GenerateRegisters <registers.txt> <fx2regs.h> <Fx2Registers.h>
// Writes the two register headers from the table. A header is rewritten only when its text
// changes, so that a table edit rebuilds only what the change reaches. Fails (exit 1, message
// naming the table and quoting the row) on a faulty row, and then writes neither header.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "RegisterHeaders.h"

namespace {

namespace fs = std::filesystem;

std::string ReadTable(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteIfChanged(const fs::path& path, const std::string& text)
{
    std::ifstream current(path, std::ios::binary);
    if (current) {
        std::ostringstream held;
        held << current.rdbuf();
        if (held.str() == text)
            return;
    }
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: GenerateRegisters <registers.txt> <fx2regs.h> <Fx2Registers.h>\n";
        return EXIT_FAILURE;
    }
    try {
        const fx2_tools::RegisterHeaders headers = fx2_tools::GenerateRegisterHeaders(ReadTable(argv[1]));
        WriteIfChanged(argv[2], headers.Sdcc);
        WriteIfChanged(argv[3], headers.Cxx);
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
