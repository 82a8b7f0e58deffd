// SPDX-License-Identifier: MIT
#include "UpdateRoad.h"

#include "DeviceAdvice.h"

namespace window {

namespace {

UpdateRecorder* recorder = nullptr;

// Only a header write can leave a mixed header behind. An attempt that failed loading the
// helper sent nothing to the EEPROM, so its header is as it was, and wiping it would destroy
// an identity that may well be valid.
bool reachedHeaderWrite(const UpdateResult& attempt)
{
    return attempt.Stage != kStageFirmwareLoad;
}

UpdateResult updateWithRetry(std::uint32_t device, UpdateProgress& progress)
{
    const UpdateResult first = UpdateID(device);
    if (first.succeeded())
        return first;
    progress.Retrying(first);
    const UpdateResult second = UpdateID(device);
    if (second.succeeded())
        return second;
    progress.FailedTwice(second);
    if (!CurrentDeviceAdvice().Unreachable(device) && (reachedHeaderWrite(first) || reachedHeaderWrite(second)))
        EraseID(device);
    return second;
}

} // namespace

void SetUpdateRecorder(UpdateRecorder* newRecorder)
{
    recorder = newRecorder;
}

UpdateResult RunUpdateRoad(std::uint32_t device, UpdateProgress& progress)
{
    const UpdateResult result = updateWithRetry(device, progress);
    if (recorder)
        recorder->Record(device, result);
    return result;
}

} // namespace window
