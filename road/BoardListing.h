// SPDX-License-Identifier: MIT
// The boards as the command line names and lists them.
#pragma once

#include "Backend.h"
#include "ClassifyBoard.h"
#include "JsonText.h"

#include <cstdint>
#include <string>
#include <vector>

struct ListedBoard {
    std::uint32_t Device = 0;
    BoardFinding Finding;
    BoardPlace Place;
};

// The KV-4810 boards of a survey (every class but None, updated boards too), by device index,
// with their places; a board whose probe or place found it gone (status 4 or 5: leaving) is not
// listed.
std::vector<ListedBoard> ListBoards(const BoardSurvey& survey, const Backend& backend);

// The listed board at `device`; null when there is none.
const ListedBoard* FindBoard(const std::vector<ListedBoard>& boards, std::uint32_t device);

// "old", "new", "corrupted" or "updated".
std::string ClassName(BoardClass boardClass);

// True when the board could not be probed because the library was refused access to it.
bool LacksPermission(const BoardFinding& finding);

// "index 3 (bus 1 port 2.4)": how every line about a board starts.
std::string BoardName(const ListedBoard& board);

// `value` in `digits` lower-case hexadecimal digits, with leading zeros: "0547".
std::string HexDigits(std::uint32_t value, int digits);

// "0547:5107": the vendor and product ID the board reports; "product 5107, vendor unknown" where
// the library reports no vendor.
std::string ReportedId(const ListedBoard& board);

// "old, 0547:5107", with ": <reason>" for a corrupted board, and for another that came up as the
// bare controller, that its EEPROM is checked before writing.
std::string BoardDescription(const ListedBoard& board);

// "index 3 (bus 1 port 2.4): old, 0547:5107": the name and the description.
std::string ListLine(const ListedBoard& board);

// The board as ListJson shows it in its array.
JsonMembers BoardJson(const ListedBoard& board);

// {"boards":[{"index":3,"class":"old","location":"bus 1 port 2.4","vendor_id":"0547",
// "product_id":"5107"}, ...]}, a corrupted board with "reason" and, for a failed probe, "status";
// "vendor_id" is null where the library reports no vendor.
std::string ListJson(const std::vector<ListedBoard>& boards);
