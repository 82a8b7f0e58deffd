// SPDX-License-Identifier: MIT
#include "WindowUpdateLog.h"

#include "BoardListing.h"
#include "MainUnit.h"

namespace {

BoardClass listedClass(std::uint32_t device)
{
    const std::uint32_t bit = std::uint32_t{1} << device;
    if (LastOldMask & bit)
        return BoardClass::Old;
    if (LastNewMask & bit)
        return BoardClass::New;
    return (LastCorruptMask & bit) ? BoardClass::Corrupt : BoardClass::None;
}

} // namespace

WindowUpdateLog::WindowUpdateLog(UpdateLog& log, BoardPlaces places)
    : recorder_(log, [places](std::uint32_t device) {
          return LoggedBoard{PlaceOf(places, device).Location, ClassName(listedClass(device))};
      })
{
}
