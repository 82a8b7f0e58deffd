/* SPDX-License-Identifier: MIT */
/* What the simulated QORVEL.dll says it is in its file properties, by which the program tells
   it from the maker's library. Read by the resource compiler too. */
#pragma once

#define KV4810_SIMULATED_DESCRIPTION "Simulated KV-4810 boards (not the maker's device library)"
