// SPDX-License-Identifier: MIT
#include "BoardServer.h"

#include "BoardKinds.h"
#include "VhciAttach.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace boardserver {

namespace {

const std::map<std::string, sim::EepromPart> kParts = {{"24c02", sim::k24C02}, {"24c64", sim::k24C64}};

std::string busId(unsigned index)
{
    return "1-" + std::to_string(index + 1);
}

std::string hex4(std::uint16_t value)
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
    "  stall INDEX REQUEST            the board stalls vendor request REQUEST (e.g. 0xa0)\n"
    "  quit\n";

BoardServer::BoardServer(std::uint16_t port, bool attach, sim::FirmwareImage helper)
    : server_(port), attach_(attach), helper_(std::move(helper))
{
}

std::string BoardServer::command(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    unsigned index = 0;
    words >> verb >> index;
    if (!words || index >= rack::BoardRack::kSlots)
        return "error: expected a command and an index from 0 to 31";
    std::string argument;
    std::string part = "24c02";
    words >> argument >> part;
    std::lock_guard lock(rack_.mutex());
    try {
        if (verb == "plug")
            return plug(index, argument, part);
        if (verb == "unplug")
            rack_.unplug(index);
        else if (verb == "replug")
            replug(index);
        else if (verb == "remove")
            rack_.remove(index);
        else if (verb == "silence")
            rack_.board(index).stopAnswering();
        else if (verb == "unplug-at")
            faults_[index].unplugAt = static_cast<unsigned>(std::stoul(argument));
        else if (verb == "stall")
            faults_[index].stalledRequests.insert(static_cast<std::uint8_t>(std::stoul(argument, nullptr, 0)));
        else
            return "error: unknown command " + verb;
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
    return "ok";
}

std::string BoardServer::plug(unsigned index, const std::string& kind, const std::string& part)
{
    const rack::BoardKind* found = rack::FindBoardKind(kind);
    const auto eeprom = kParts.find(part);
    if (!found || eeprom == kParts.end())
        return "error: unknown board kind or EEPROM part";
    faults_[index] = {};
    rack_.plug(index, found->recipe(helper_, eeprom->second));
    return "ok";
}

void BoardServer::replug(unsigned index)
{
    rack_.replug(index);
    faults_[index] = {};
}

std::vector<std::string> BoardServer::track()
{
    std::array<bool, rack::BoardRack::kSlots> present{};
    {
        std::lock_guard lock(rack_.mutex());
        rack_.runBoardsOffTheBus();
        for (unsigned index = 0; index < rack::BoardRack::kSlots; ++index)
            present[index] = rack_.present(index);
    }
    std::vector<std::string> changes;
    for (unsigned index = 0; index < rack::BoardRack::kSlots; ++index) {
        const bool offered = server_.offered(busId(index));
        if (offered_[index] && (!present[index] || !offered)) {
            server_.withdraw(busId(index));
            offered_[index] = false;
            changes.push_back("left " + std::to_string(index) + " " + busId(index));
        }
        if (present[index] && !offered_[index])
            changes.push_back(offer(index));
    }
    return changes;
}

std::string BoardServer::offer(unsigned index)
{
    const std::string where = std::to_string(index) + " " + busId(index);
    const auto summary = server_.offer(busId(index), std::make_shared<RackBoard>(rack_, index, faults_[index]));
    offered_[index] = summary.has_value();
    if (!summary)
        return "error: " + where + ": its descriptors could not be read";
    // The identity its descriptors give now: a board left running firmware shows the firmware's.
    const std::string offered = "offered " + where + " " + hex4(summary->vendorId) + ":" + hex4(summary->productId);
    if (!attach_)
        return offered;
    const std::optional<std::string> failure = usbip::attachToVhci(server_.port(), busId(index), index);
    return failure ? "error: " + where + ": " + *failure : offered + " attached";
}

} // namespace boardserver
