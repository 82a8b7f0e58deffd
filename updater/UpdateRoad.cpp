// SPDX-License-Identifier: MIT
#include "UpdateRoad.h"

#include "DeviceAdvice.h"

namespace {

UpdateRecorder* recorder = nullptr;

// Only a header write can leave a mixed header behind. An attempt that failed loading the
// helper sent nothing to the EEPROM, so its header is as it was, and wiping it would destroy
// an identity that may well be valid.
bool reachedHeaderWrite(const UpdateResult& attempt)
{
    return attempt.Stage != kStageFirmwareLoad;
}

RoadOutcome updateWithRetry(std::uint32_t device, UpdateProgress& progress)
{
    const UpdateResult first = UpdateID(device);
    if (first.succeeded())
        return {first, std::nullopt};
    progress.Retrying(first);
    const UpdateResult second = UpdateID(device);
    if (second.succeeded())
        return {second, std::nullopt};
    progress.FailedTwice(second);
    if (CurrentDeviceAdvice().Unreachable(device) || !(reachedHeaderWrite(first) || reachedHeaderWrite(second)))
        return {second, std::nullopt};
    return {second, EraseIDStatus(device)};
}

} // namespace

void SetUpdateRecorder(UpdateRecorder* newRecorder)
{
    recorder = newRecorder;
}

UpdateResult RunUpdateRoad(std::uint32_t device, UpdateProgress& progress)
{
    if (recorder)
        recorder->Starting(device);
    const RoadOutcome outcome = updateWithRetry(device, progress);
    if (recorder)
        recorder->Record(device, outcome);
    return outcome.Result;
}

