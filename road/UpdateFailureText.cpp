// SPDX-License-Identifier: MIT
#include "UpdateFailureText.h"

std::string UpdateFailureStep(const UpdateResult& result)
{
    const std::string code = std::to_string(result.Code);
    if (result.FailedAt(UpdateStage::Mismatch) && result.Code == kMismatchCode)
        return "ID mismatch on readback";
    if (result.FailedAt(UpdateStage::FirmwareLoad))
        return "Error " + code + " on Vend_Ax";
    if (result.FailedAt(UpdateStage::HeaderWrite))
        return "Error " + code + " on write";
    return "Error " + code + " on readback";
}

std::string UpdateFailureText(const UpdateResult& result)
{
    return UpdateFailureStep(result) + kRetryGuidance;
}
