// SPDX-License-Identifier: MIT
#include "CommandInspect.h"

#include "AskedBoards.h"
#include "BoardInspection.h"
#include "BoardUpdate.h"
#include "CommandUpdate.h"
#include "QORVEL.h"
#include "UpdateFailureText.h"
#include "UpdateRoad.h"

#include <ostream>

namespace {

struct Tally {
    unsigned Inspected = 0;
    unsigned Failed = 0;
    unsigned Denied = 0;
    unsigned NotFound = 0;
};

// A failed load in the update road's words; the header read is a step of the inspection's own.
std::string FailureText(const BoardInspection& inspection)
{
    const std::string step = inspection.LoadFailed
                                 ? UpdateFailureStep({UpdateStage::FirmwareLoad, inspection.Status})
                                 : "Error " + std::to_string(inspection.Status) + " on reading the header";
    return step + "; nothing was written" + kRunAgainGuidance;
}

// What --update would do with the board, in the words of its line.
std::string UpdateText(const ListedBoard& board, const BoardInspection& inspection, const std::string& program)
{
    if (LacksPermission(board.Finding))
        return "not inspected: no permission to open the board";
    switch (inspection.WouldDo) {
    case BoardInspection::Update::Writes: return "an update writes the new identity, 2e61:d107";
    case BoardInspection::Update::Refuses:
        return "an update does not write it: " + NotKv4810Text(board, inspection.Holds, program);
    case BoardInspection::Update::NothingToDo: break;
    }
    if (board.Finding.Class == BoardClass::Updated)
        return "nothing to do: it came up with the new ID (nothing was sent to it)";
    if (board.Finding.Class == BoardClass::New)
        return "nothing to do: it already holds the new ID; replug it (--update --force rewrites it)";
    return "nothing to do: its header is the new one; replug it";
}

std::string WouldDoName(BoardInspection::Update update)
{
    switch (update) {
    case BoardInspection::Update::Writes: return "write";
    case BoardInspection::Update::Refuses: return "refuse";
    case BoardInspection::Update::NothingToDo: break;
    }
    return "nothing";
}

bool HelperLoaded(const BoardInspection& inspection)
{
    return inspection.What != BoardInspection::Outcome::NothingSent && !inspection.LoadFailed;
}

void AddHeader(JsonMembers& members, const std::vector<std::uint8_t>& header)
{
    members.emplace("header", JsonString(HeaderHex(header)));
    const std::optional<BootHeaderFields> fields = HeaderFields(header);
    if (!fields)
        return;
    members.emplace("marker", JsonString(HexDigits(fields->Marker, 2)));
    members.emplace("header_vendor_id", JsonString(HexDigits(fields->VendorId, 4)));
    members.emplace("header_product_id", JsonString(HexDigits(fields->ProductId, 4)));
    members.emplace("header_device_id", JsonString(HexDigits(fields->DeviceId, 4)));
    members.emplace("configuration", JsonString(HexDigits(fields->Configuration, 2)));
}

std::string InspectionJson(const ListedBoard& board, const BoardInspection& inspection, const std::string& program)
{
    JsonMembers members = BoardJson(board);
    members.emplace("helper_running", HelperLoaded(inspection) ? "true" : "false");
    if (inspection.What == BoardInspection::Outcome::Failed) {
        members.emplace("failed", JsonString(inspection.LoadFailed ? "helper load" : "header read"));
        members.emplace("code", std::to_string(inspection.Status));
        members.emplace("text", JsonString(FailureText(inspection)));
        return JsonObject(members);
    }
    if (inspection.What == BoardInspection::Outcome::Inspected)
        AddHeader(members, inspection.Header);
    members.emplace("update", JsonString(WouldDoName(inspection.WouldDo)));
    members.emplace("text", JsonString(UpdateText(board, inspection, program)));
    if (!inspection.Holds.empty())
        members.emplace("holds", JsonString(inspection.Holds));
    return JsonObject(members);
}

void PrintInspection(const ListedBoard& board, const BoardInspection& inspection, CommandLineContext& context)
{
    if (inspection.What == BoardInspection::Outcome::Failed) {
        context.Out << BoardName(board) << ": " << FailureText(inspection) << '\n';
    } else {
        context.Out << ListLine(board) << '\n';
        if (inspection.What == BoardInspection::Outcome::Inspected)
            context.Out << "  header " << HeaderDescription(inspection.Header, inspection.ReadStatus) << '\n';
        context.Out << "  " << UpdateText(board, inspection, context.Program.Name) << '\n';
    }
    if (HelperLoaded(inspection))
        context.Out << "  it runs the helper until it is unplugged and plugged back in\n";
}

void InspectOne(const ListedBoard& board, const Command& command, CommandLineContext& context, Tally& tally)
{
    const BoardInspection inspection = InspectBoard(board, *context.Program.Backend);
    if (LacksPermission(board.Finding))
        ++tally.Denied;
    else if (inspection.What == BoardInspection::Outcome::Failed)
        ++tally.Failed;
    else
        ++tally.Inspected;
    if (command.Json)
        context.Out << InspectionJson(board, inspection, context.Program.Name) << '\n';
    else
        PrintInspection(board, inspection, context);
    context.Out.flush();
}

void InspectNamed(const std::vector<ListedBoard>& boards, const Command& command, CommandLineContext& context,
                  Tally& tally)
{
    for (const AskedBoard& asked : BoardsAskedFor(boards, command)) {
        if (asked.Board) {
            InspectOne(*asked.Board, command, context, tally);
        } else {
            ++tally.NotFound;
            (command.Json ? context.Err : context.Out) << asked.Asked << ": no KV-4810 board" << std::endl;
        }
    }
}

} // namespace

int RunInspect(const Command& command, CommandLineContext& context)
{
    const std::vector<ListedBoard> boards = ListBoards(SurveyBoards(), *context.Program.Backend);
    if (boards.empty()) {
        TellNoBoard(context);
        return kExitNoBoard;
    }
    Tally tally;
    if (command.AllBoards) {
        for (const ListedBoard& board : boards)
            InspectOne(board, command, context, tally);
    } else {
        InspectNamed(boards, command, context, tally);
    }
    // Ends the helper's update sessions, so that a kernel driver a board was taken from has it back.
    GetDevices();
    std::ostream& summary = command.Json ? context.Err : context.Out;
    summary << tally.Inspected << " inspected, " << tally.Failed + tally.Denied << " failed";
    if (tally.NotFound > 0)
        summary << ", " << tally.NotFound << " not found";
    summary << ".\n";
    // The statuses of --update, in its order.
    if (tally.Denied > 0) {
        TellNoPermission(context);
        return kExitNoBoard;
    }
    if (tally.Failed > 0)
        return kExitSomeFailed;
    return tally.NotFound > 0 ? kExitNotFound : kExitSuccess;
}
