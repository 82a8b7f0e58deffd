// SPDX-License-Identifier: MIT
// --inspect: what each board asked for holds in its boot header and what --update would do with
// it, the helper loaded into its RAM and nothing else written. One block of lines per board (one
// JSON object with --json), then a summary.
#pragma once

#include "RunCommandLine.h"

int RunInspect(const Command& command, CommandLineContext& context);
