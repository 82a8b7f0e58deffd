// SPDX-License-Identifier: MIT
// Hands a text to a C caller's buffer, as both device libraries' location functions do.
#pragma once

#include <cstdint>
#include <string_view>

// Copies `text` and a NUL into `buf`; returns 0, or kStatusInvalidParam (nothing written) when
// `buf` is null or `size` leaves no room for the NUL.
std::uint32_t CopyTextOut(std::string_view text, char* buf, std::uint32_t size);
