// SPDX-License-Identifier: MIT
#include "TextOut.h"

#include "DeviceStatus.h"

#include <algorithm>

std::uint32_t CopyTextOut(std::string_view text, char* buf, std::uint32_t size)
{
    if (!buf || text.size() >= size)
        return kStatusInvalidParam;
    *std::copy(text.begin(), text.end(), buf) = '\0';
    return kStatusSuccess;
}
