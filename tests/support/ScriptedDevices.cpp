// SPDX-License-Identifier: MIT
#include "ScriptedDevices.h"

#include "DeviceLibrary.h"
#include "DeviceStatus.h"

#include <algorithm>
#include <stdexcept>

namespace scripted {

std::uint16_t eepromProductId(const Board& board)
{
    return static_cast<std::uint16_t>(board.eeprom.at(BOOT_PID_OFFSET) | board.eeprom.at(BOOT_PID_OFFSET + 1) << 8);
}

void setEepromProductId(Board& board, std::uint16_t productId)
{
    board.eeprom.at(BOOT_PID_OFFSET) = static_cast<std::uint8_t>(productId & 0xFF);
    board.eeprom.at(BOOT_PID_OFFSET + 1) = static_cast<std::uint8_t>(productId >> 8);
}

ScriptedDevices& ScriptedDevices::instance()
{
    static ScriptedDevices devices;
    return devices;
}

void ScriptedDevices::clear()
{
    boards_.clear();
    calls_.clear();
    script = nullptr;
}

Board& ScriptedDevices::plug(std::uint32_t device, Board board)
{
    return boards_[device] = std::move(board);
}

void ScriptedDevices::unplug(std::uint32_t device)
{
    boards_.erase(device);
}

Board& ScriptedDevices::board(std::uint32_t device)
{
    auto it = boards_.find(device);
    if (it == boards_.end())
        throw std::out_of_range("no scripted board at that index");
    return it->second;
}

std::vector<Call> ScriptedDevices::callsTo(std::uint32_t device) const
{
    std::vector<Call> result;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
                 [device](const Call& c) { return c.op != Op::GetDevices && c.device == device; });
    return result;
}

Call& ScriptedDevices::begin(Call call)
{
    call.when = std::chrono::steady_clock::now();
    calls_.push_back(std::move(call));
    return calls_.back();
}

std::uint32_t ScriptedDevices::deviceMask() const
{
    std::uint32_t mask = 0;
    for (const auto& [device, board] : boards_)
        if (device < kDeviceCount)
            mask |= std::uint32_t{1} << device;
    return mask;
}

Board* ScriptedDevices::find(std::uint32_t device)
{
    auto it = boards_.find(device);
    return it == boards_.end() ? nullptr : &it->second;
}

std::function<std::optional<Reply>(const Call&, std::size_t)> failAt(std::size_t position, std::uint32_t status)
{
    return [position, status](const Call&, std::size_t at) -> std::optional<Reply> {
        if (at == position)
            return Reply{status, std::nullopt, std::nullopt};
        return std::nullopt;
    };
}

} // namespace scripted

namespace {

using scripted::Board;
using scripted::Call;
using scripted::Op;
using scripted::Reply;
using scripted::ScriptedDevices;

std::optional<Reply> scriptedReply(const Call& call)
{
    auto& devices = ScriptedDevices::instance();
    if (!devices.script)
        return std::nullopt;
    return devices.script(call, devices.calls().size() - 1);
}

// The board's own answer to a read: the controller's RAM and registers over its own request,
// the EEPROM over our firmware's.
Reply boardRead(Board& board, const Call& call)
{
    std::vector<std::uint8_t> bytes;
    if (call.request == FX2_REQ_RAM) {
        for (std::int32_t i = 0; i < call.length; ++i) {
            const auto address = static_cast<std::uint16_t>(call.value + i);
            bytes.push_back(address == fx2::reg::USBCS ? board.controllerByte : board.ram[address]);
        }
        return Reply{kStatusSuccess, std::nullopt, bytes};
    }
    if (call.request == HELPER_REQ_EEPROM && board.eepromStatus == kStatusSuccess) {
        for (std::int32_t i = 0; i < call.length; ++i)
            bytes.push_back(board.eeprom.at((call.value + i) % board.eeprom.size()));
        return Reply{kStatusSuccess, std::nullopt, bytes};
    }
    return Reply{call.request == HELPER_REQ_EEPROM ? board.eepromStatus : std::uint32_t{kStatusPipe}, 0, std::nullopt};
}

std::uint32_t boardWrite(Board& board, const Call& call)
{
    if (call.request == FX2_REQ_RAM) {
        for (std::size_t i = 0; i < call.data.size(); ++i)
            board.ram[static_cast<std::uint16_t>(call.value + i)] = call.data[i];
        return kStatusSuccess;
    }
    if (call.request == HELPER_REQ_EEPROM && board.eepromStatus == kStatusSuccess) {
        for (std::size_t i = 0; i < call.data.size(); ++i)
            board.eeprom.at((call.value + i) % board.eeprom.size()) = call.data[i];
        return kStatusSuccess;
    }
    return call.request == HELPER_REQ_EEPROM ? board.eepromStatus : std::uint32_t{kStatusPipe};
}

} // namespace

namespace scripted {
namespace {

std::uint32_t GetDevices() noexcept
{
    auto& devices = ScriptedDevices::instance();
    Call& call = devices.begin(Call{Op::GetDevices});
    call.status = devices.deviceMask();
    return call.status;
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void*, void*,
                              void*) noexcept
{
    auto& devices = ScriptedDevices::instance();
    Call& call = devices.begin(Call{Op::QueryDeviceInfo, device});
    call.countGiven = count != nullptr;
    Board* board = devices.find(device);
    if (auto reply = scriptedReply(call))
        call.status = reply->status;
    else
        call.status = board ? board->queryStatus : std::uint32_t{kStatusNotFound};
    if (call.status == kStatusSuccess && board)
        *productId = board->productId;
    return call.status;
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    auto& devices = ScriptedDevices::instance();
    Call& call = devices.begin(Call{Op::VendorRead, device, request, value, index, *length});
    Board* board = devices.find(device);
    std::optional<Reply> scripted = scriptedReply(call);
    Reply reply{kStatusNotFound, 0, std::nullopt};
    if (scripted) {
        reply = *scripted;
        if (!reply.data && board && reply.status == kStatusSuccess)
            reply.data = boardRead(*board, call).data;
    } else if (board) {
        reply = boardRead(*board, call);
    }
    const std::vector<std::uint8_t> bytes = reply.data.value_or(std::vector<std::uint8_t>{});
    const auto delivered = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(*length, 0)));
    std::copy_n(bytes.begin(), delivered, buffer);
    call.data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(delivered));
    *length = reply.length.value_or(static_cast<std::int32_t>(delivered));
    call.status = reply.status;
    return call.status;
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    auto& devices = ScriptedDevices::instance();
    Call& call = devices.begin(Call{Op::VendorWrite, device, request, value, index, static_cast<std::int32_t>(length),
                                    std::vector<std::uint8_t>(data, data + length)});
    Board* board = devices.find(device);
    if (auto reply = scriptedReply(call))
        call.status = reply->status;
    else
        call.status = board ? boardWrite(*board, call) : std::uint32_t{kStatusNotFound};
    return call.status;
}
} // namespace

DeviceLibrary Library()
{
    return {GetDevices, QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace scripted
