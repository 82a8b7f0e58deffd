// SPDX-License-Identifier: MIT
#include "UpdateRoad.h"

#include "DeviceAdvice.h"

namespace window {

UpdateResult RunUpdateRoad(std::uint32_t device, UpdateProgress& progress)
{
    const UpdateResult first = UpdateID(device);
    if (first.succeeded())
        return first;
    progress.Retrying(first);
    const UpdateResult second = UpdateID(device);
    if (second.succeeded())
        return second;
    progress.FailedTwice(second);
    if (!CurrentDeviceAdvice().Unreachable(device))
        EraseID(device);
    return second;
}

} // namespace window
