// SPDX-License-Identifier: MIT
#include "ScanBoards.h"

#include "ClassifyBoard.h"
#include "QORVEL.h"

BoardMasks ScanBoards()
{
    return MasksOf(SurveyBoards());
}

BoardMasks MasksOf(const BoardSurvey& survey)
{
    BoardMasks masks{0, 0, 0};
    for (std::uint32_t n = 0; n < kDeviceCount; ++n) {
        const std::uint32_t bit = std::uint32_t{1} << n;
        switch (survey.Findings[n].Class) {
        case BoardClass::Old: masks.OldMask |= bit; break;
        case BoardClass::New: masks.NewMask |= bit; break;
        case BoardClass::Corrupt: masks.CorruptMask |= bit; break;
        case BoardClass::Updated:
        case BoardClass::None: break;
        }
    }
    return masks;
}
