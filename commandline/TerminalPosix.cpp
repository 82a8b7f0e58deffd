// SPDX-License-Identifier: MIT
#include "Terminal.h"

#include <cstdlib>
#include <string_view>

#include <unistd.h>

bool TermTakesControlSequences(const char* term)
{
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

Terminals StandardTerminals()
{
    const bool out = isatty(STDOUT_FILENO) == 1;
    return {out, isatty(STDERR_FILENO) == 1, out && TermTakesControlSequences(std::getenv("TERM"))};
}
