// SPDX-License-Identifier: MIT
#include "BoardListing.h"

#include "DeviceStatus.h"
#include "EepromGuard.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Hex4(std::uint32_t id)
{
    return HexDigits(id & 0xFFFFu, 4);
}

std::string ReasonText(const BoardFinding& finding)
{
    if (LacksPermission(finding))
        return "no permission";
    if (finding.Reason == CorruptReason::ProbeFailed)
        return "probe failed with status " + std::to_string(finding.ProbeStatus);
    return "unknown product ID in EEPROM (" + Hex4(finding.EepromProductId) + ")";
}

// A board leaves the system in steps: a scan between its disconnect and its going from the
// library's list still finds it, but its probe says it is gone (or, a step earlier, the library
// no longer knows its place: BoardPlace::Gone).
bool Leaving(const BoardFinding& finding)
{
    return finding.Reason == CorruptReason::ProbeFailed && finding.ProbeStatus == kStatusNoDevice;
}

// The maker's QORVEL.dll reports no vendor ID; no USB device has vendor 0000.
bool VendorKnown(const BoardPlace& place)
{
    return place.VendorId != 0;
}

} // namespace

std::string HexDigits(std::uint32_t value, int digits)
{
    char text[9];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return text;
}

std::vector<ListedBoard> ListBoards(const BoardSurvey& survey, const Backend& backend)
{
    std::vector<ListedBoard> boards;
    for (std::uint32_t device = 0; device < survey.Findings.size(); ++device) {
        const BoardFinding& finding = survey.Findings[device];
        if (finding.Class == BoardClass::None || Leaving(finding))
            continue;
        if (BoardPlace place = backend.PlaceOf(device); !place.Gone)
            boards.push_back({device, finding, std::move(place)});
    }
    return boards;
}

const ListedBoard* FindBoard(const std::vector<ListedBoard>& boards, std::uint32_t device)
{
    const auto board =
        std::find_if(boards.begin(), boards.end(), [device](const ListedBoard& b) { return b.Device == device; });
    return board == boards.end() ? nullptr : &*board;
}

std::string ClassName(BoardClass boardClass)
{
    switch (boardClass) {
    case BoardClass::Old: return "old";
    case BoardClass::New: return "new";
    case BoardClass::Corrupt: return "corrupted";
    case BoardClass::Updated: return "updated";
    case BoardClass::None: break;
    }
    return "none";
}

bool LacksPermission(const BoardFinding& finding)
{
    return finding.Reason == CorruptReason::ProbeFailed && finding.ProbeStatus == kStatusAccessDenied;
}

std::string BoardName(const ListedBoard& board)
{
    const std::string location = board.Place.Location.empty() ? "location unknown" : board.Place.Location;
    return "index " + std::to_string(board.Device) + " (" + location + ")";
}

std::string ReportedId(const ListedBoard& board)
{
    if (!VendorKnown(board.Place))
        return "product " + Hex4(board.Finding.ReportedProductId) + ", vendor unknown";
    return Hex4(board.Place.VendorId) + ":" + Hex4(board.Finding.ReportedProductId);
}

std::string BoardDescription(const ListedBoard& board)
{
    std::string text = ClassName(board.Finding.Class) + ", " + ReportedId(board);
    if (board.Finding.Class == BoardClass::Corrupt)
        text += ": " + ReasonText(board.Finding);
    else if (board::CameUpBare(board.Finding.ReportedProductId))
        text += "; the bare FX2 controller: its EEPROM is checked before writing";
    return text;
}

std::string ListLine(const ListedBoard& board)
{
    return BoardName(board) + ": " + BoardDescription(board);
}

JsonMembers BoardJson(const ListedBoard& board)
{
    JsonMembers members{
        {"index", std::to_string(board.Device)},
        {"class", JsonString(ClassName(board.Finding.Class))},
        {"location", JsonString(board.Place.Location)},
        {"vendor_id", VendorKnown(board.Place) ? JsonString(Hex4(board.Place.VendorId)) : "null"},
        {"product_id", JsonString(Hex4(board.Finding.ReportedProductId))},
    };
    if (board.Finding.Class == BoardClass::Corrupt) {
        members.emplace("reason", JsonString(ReasonText(board.Finding)));
        if (board.Finding.Reason == CorruptReason::ProbeFailed)
            members.emplace("status", std::to_string(board.Finding.ProbeStatus));
    }
    return members;
}

std::string ListJson(const std::vector<ListedBoard>& boards)
{
    std::string array;
    for (const ListedBoard& board : boards) {
        if (!array.empty())
            array += ',';
        array += JsonObject(BoardJson(board));
    }
    return JsonObject({{"boards", "[" + array + "]"}});
}
