// SPDX-License-Identifier: MIT
#include "Program.h"

Program BuildProgram(Program parts)
{
    InstallBackend(*parts.Backend);
    return parts;
}
