// SPDX-License-Identifier: MIT
#include "DeviceAdvice.h"

namespace {
DeviceAdvice knowsNothing;
DeviceAdvice* installed = nullptr;
} // namespace

void SetDeviceAdvice(DeviceAdvice* advice)
{
    installed = advice;
}

DeviceAdvice& CurrentDeviceAdvice()
{
    return installed != nullptr ? *installed : knowsNothing;
}

