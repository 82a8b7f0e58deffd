// SPDX-License-Identifier: MIT
#include "BoardServer.h"

#include "BoardKinds.h"
#include "ParseUnsigned.h"
#include "VhciAttach.h"

#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace boardserver {

namespace {

const std::map<std::string, sim::EepromPart> kParts = {{"24c02", sim::k24C02}, {"24c64", sim::k24C64}};

std::string BusId(unsigned index)
{
    return "1-" + std::to_string(index + 1);
}

std::string Hex4(std::uint16_t value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

} // namespace

const char* const BoardServer::kUsage =
    "commands, one a line:\n"
    "  plug INDEX KIND [24c02|24c64]  KIND: old new corrupt corrupt-erased corrupt-silent corrupt-zero\n"
    "                                 corrupt-wiped corrupt-other already-new foreign bare-blank\n"
    "                                 bare-foreign bare-no-eeprom other-c2\n"
    "  unplug INDEX | replug INDEX | remove INDEX\n"
    "faults, each until the board is replugged:\n"
    "  silence INDEX                  the board stops answering\n"
    "  unplug-at INDEX N              the board is unplugged as the Nth next transfer reaches it\n"
    "  stall INDEX REQUEST            the board stalls vendor request REQUEST (0 to 0xff, e.g. 0xa0)\n"
    "  quit\n";

BoardServer::BoardServer(std::uint16_t port, bool attach, sim::FirmwareImage helper)
    : server_(port), attach_(attach), helper_(std::move(helper))
{
}

std::string BoardServer::Command(const std::string& line)
{
    std::istringstream split(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(split), {}};
    const std::optional<unsigned long> index =
        words.size() >= 2 ? ParseUnsigned(words[1], rack::BoardRack::kSlots - 1) : std::nullopt;
    if (!index)
        return "error: expected a command and an index from 0 to 31";
    const std::string& verb = words[0];
    const std::vector<std::string> arguments(words.begin() + 2, words.end());
    std::lock_guard lock(rack_.Mutex());
    try {
        return Run(verb, static_cast<unsigned>(*index), arguments);
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

std::string BoardServer::Run(const std::string& verb, unsigned index, const std::vector<std::string>& arguments)
{
    if (verb == "plug") {
        if (arguments.empty() || arguments.size() > 2)
            return "error: plug takes a kind and, optionally, an EEPROM part";
        return Plug(index, arguments[0], arguments.size() == 2 ? arguments[1] : "24c02");
    }
    const bool takesNumber = verb == "unplug-at" || verb == "stall";
    if (arguments.size() != (takesNumber ? 1u : 0u))
        return "error: " + verb + (takesNumber ? " takes an index and a number" : " takes an index only");
    if (verb == "unplug" || verb == "replug" || verb == "remove") {
        if (verb == "unplug")
            rack_.Unplug(index);
        else if (verb == "replug")
            Replug(index);
        else
            rack_.Remove(index);
        ++generation_[index];
    } else if (verb == "silence") {
        rack_.Board(index).StopAnswering();
    } else if (verb == "unplug-at") {
        const auto transfers = ParseUnsigned(arguments[0], std::numeric_limits<unsigned>::max());
        if (!transfers || *transfers == 0)
            return "error: unplug-at takes a count of transfers from 1 on";
        faults_[index].UnplugAt = static_cast<unsigned>(*transfers);
    } else if (verb == "stall") {
        const auto request = ParseUnsigned(arguments[0], 0xFF);
        if (!request)
            return "error: stall takes a request from 0 to 0xff";
        faults_[index].StalledRequests.insert(static_cast<std::uint8_t>(*request));
    } else {
        return "error: unknown command " + verb;
    }
    return "ok";
}

std::string BoardServer::Plug(unsigned index, const std::string& kind, const std::string& part)
{
    const rack::BoardKind* found = rack::FindBoardKind(kind);
    const auto eeprom = kParts.find(part);
    if (!found || eeprom == kParts.end())
        return "error: unknown board kind or EEPROM part";
    faults_[index] = {};
    rack_.Plug(index, found->Recipe(helper_, eeprom->second));
    ++generation_[index];
    return "ok";
}

void BoardServer::Replug(unsigned index)
{
    rack_.Replug(index);
    faults_[index] = {};
}

// A board that left and came back between two looks (an unplug and a replug, or a firmware
// that renumerated) is a new connection: its import ends as an unplug would, and it is offered
// again at the next look, so that the host sees it leave and arrive.
std::vector<std::string> BoardServer::Track()
{
    std::array<std::optional<Connection>, rack::BoardRack::kSlots> present{};
    {
        std::lock_guard lock(rack_.Mutex());
        try {
            rack_.RunBoardsOffTheBus();
        } catch (const sim::Unmodelled&) {
            // The board it happened to has stopped (sim::Board::Refusal()); the others ran on.
        }
        for (unsigned index = 0; index < rack::BoardRack::kSlots; ++index)
            if (rack_.Present(index))
                present[index] = Connection{generation_[index], rack_.Board(index).Connections()};
    }
    std::vector<std::string> changes;
    for (unsigned index = 0; index < rack::BoardRack::kSlots; ++index) {
        const bool offered = server_.Offered(BusId(index));
        if (offered_[index] && (!present[index] || !offered || present[index] != attempted_[index])) {
            server_.Withdraw(BusId(index));
            offered_[index] = false;
            if (!offered)
                attempted_[index].reset(); // the server let it go; the same connection may come back
            changes.push_back("left " + std::to_string(index) + " " + BusId(index));
            continue;
        }
        // A connection whose offer failed is not tried again: it would fail again.
        if (present[index] && !offered_[index] && present[index] != attempted_[index]) {
            attempted_[index] = present[index];
            changes.push_back(Offer(index));
        }
    }
    return changes;
}

std::string BoardServer::Offer(unsigned index)
{
    const std::string where = std::to_string(index) + " " + BusId(index);
    std::optional<usbip::DeviceSummary> summary;
    try {
        summary = server_.Offer(BusId(index), std::make_shared<RackBoard>(rack_, index, faults_[index]));
    } catch (const std::exception& error) {
        return "error: " + where + ": " + error.what();
    }
    offered_[index] = summary.has_value();
    if (!summary)
        return "error: " + where + ": its descriptors could not be read";
    // The identity its descriptors give now: a board left running firmware shows the firmware's.
    const std::string offered = "offered " + where + " " + Hex4(summary->VendorId) + ":" + Hex4(summary->ProductId);
    if (!attach_)
        return offered;
    const std::optional<std::string> failure = usbip::AttachToVhci(server_.Port(), BusId(index), index);
    return failure ? "error: " + where + ": " + *failure : offered + " attached";
}

} // namespace boardserver
