// SPDX-License-Identifier: MIT
#include "UpdateFailureText.h"

std::string UpdateFailureText(const UpdateResult& result)
{
    const std::string code = std::to_string(result.Code);
    std::string what;
    if (result.Stage == kStageMismatch && result.Code == kMismatchCode)
        what = "ID mismatch on readback";
    else if (result.Stage == kStageFirmwareLoad)
        what = "Error " + code + " on Vend_Ax";
    else if (result.Stage == kStageHeaderWrite)
        what = "Error " + code + " on write";
    else
        what = "Error " + code + " on readback";
    return what + kRetryGuidance;
}
