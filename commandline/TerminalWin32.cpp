// SPDX-License-Identifier: MIT
#include "Terminal.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

namespace {

bool IsConsole(DWORD stream, DWORD& mode)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool TakesSequences(DWORD mode)
{
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace

bool TermTakesControlSequences(const char* term)
{
    return term == nullptr || std::string_view(term) != "dumb";
}

Terminals StandardTerminals()
{
    DWORD outMode = 0;
    DWORD errMode = 0;
    const bool out = IsConsole(STD_OUTPUT_HANDLE, outMode);
    const bool err = IsConsole(STD_ERROR_HANDLE, errMode);
    return {out, err, out && TermTakesControlSequences(std::getenv("TERM")) && TakesSequences(outMode)};
}
