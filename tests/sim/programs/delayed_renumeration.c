// SPDX-License-Identifier: MIT
// The renumerating device, staying on the bus as the core enumerated it for about 50 ms after
// its start (it prints 48 dots first) before it leaves and comes back with its own identity, as
// firmware that loads more or sets up hardware first does. Nothing but time drives it there.
#define START_DELAY_TEXT "................................................"
#include "renumerating_device.c"
