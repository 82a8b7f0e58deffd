// SPDX-License-Identifier: MIT
// Resources of the Windows program that its code loads; read by the resource compiler too.
#pragma once

// The program's icon, the green lamp: the first icon in the file, so Explorer shows it.
#define KV4810_ICON_ID 1
