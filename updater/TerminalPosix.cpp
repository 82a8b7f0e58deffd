// SPDX-License-Identifier: MIT
#include "Terminal.h"

#include <unistd.h>

bool ProgressLineFits()
{
    return isatty(STDOUT_FILENO) == 1;
}
