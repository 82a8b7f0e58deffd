// SPDX-License-Identifier: MIT
#include "Backend.h"

void InstallBackend(const Backend& backend) noexcept
{
    InstallDeviceLibrary(backend.Library);
}
