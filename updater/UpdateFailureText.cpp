// SPDX-License-Identifier: MIT
#include "UpdateFailureText.h"

std::string UpdateFailureText(const UpdateResult& result)
{
    const std::string code = std::to_string(result.Code);
    std::string what;
    if (result.failedAt(UpdateStage::Mismatch) && result.Code == kMismatchCode)
        what = "ID mismatch on readback";
    else if (result.failedAt(UpdateStage::FirmwareLoad))
        what = "Error " + code + " on Vend_Ax";
    else if (result.failedAt(UpdateStage::HeaderWrite))
        what = "Error " + code + " on write";
    else
        what = "Error " + code + " on readback";
    return what + kRetryGuidance;
}
