// SPDX-License-Identifier: MIT
#include "WindowTextsCore.h"

#include "IDProgram.h"

namespace window {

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

std::string NotWrittenNotice(std::uint32_t device, const std::string& holds)
{
    return "The board at index " + std::to_string(device) +
           " was not written: it came up as a bare FX2 controller and its EEPROM holds " + holds +
           ", so it may be another product. To write a board known to be a KV-4810 whatever its EEPROM holds, "
           "run kv4810-idupdate --list: it gives the command for each such board.";
}

} // namespace window
