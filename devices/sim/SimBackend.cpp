// SPDX-License-Identifier: MIT
#include "SimBackend.h"

#include "SimDevices.h"
#include "SimLocation.h"

namespace qorvel_sim {

Backend SimBackend()
{
    return {.Library = Library(), .Places = {QorvelSimLocation, QorvelSimVendorId}, .Events = StartBoardEvents};
}

} // namespace qorvel_sim
