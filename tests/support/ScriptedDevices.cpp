// SPDX-License-Identifier: MIT
#include "ScriptedDevices.h"

#include "DeviceLibrary.h"
#include "DeviceStatus.h"

#include <algorithm>
#include <stdexcept>

namespace scripted {

std::uint16_t EepromProductId(const Board& board)
{
    return static_cast<std::uint16_t>(board.Eeprom.at(BOOT_PID_OFFSET) | board.Eeprom.at(BOOT_PID_OFFSET + 1) << 8);
}

void SetEepromProductId(Board& board, std::uint16_t productId)
{
    board.Eeprom.at(BOOT_PID_OFFSET) = static_cast<std::uint8_t>(productId & 0xFF);
    board.Eeprom.at(BOOT_PID_OFFSET + 1) = static_cast<std::uint8_t>(productId >> 8);
}

ScriptedDevices& ScriptedDevices::Instance()
{
    static ScriptedDevices devices;
    return devices;
}

void ScriptedDevices::Clear()
{
    boards_.clear();
    calls_.clear();
    Script = nullptr;
}

Board& ScriptedDevices::Plug(std::uint32_t device, Board board)
{
    return boards_[device] = std::move(board);
}

void ScriptedDevices::Unplug(std::uint32_t device)
{
    boards_.erase(device);
}

Board& ScriptedDevices::BoardAt(std::uint32_t device)
{
    auto it = boards_.find(device);
    if (it == boards_.end())
        throw std::out_of_range("no scripted board at that index");
    return it->second;
}

std::vector<Call> ScriptedDevices::CallsTo(std::uint32_t device) const
{
    std::vector<Call> result;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
                 [device](const Call& c) { return c.Op != Op::GetDevices && c.Device == device; });
    return result;
}

Call& ScriptedDevices::Begin(Call call)
{
    call.When = std::chrono::steady_clock::now();
    calls_.push_back(std::move(call));
    return calls_.back();
}

std::uint32_t ScriptedDevices::DeviceMask() const
{
    std::uint32_t mask = 0;
    for (const auto& [device, board] : boards_)
        if (device < kDeviceCount)
            mask |= std::uint32_t{1} << device;
    return mask;
}

Board* ScriptedDevices::Find(std::uint32_t device)
{
    auto it = boards_.find(device);
    return it == boards_.end() ? nullptr : &it->second;
}

std::function<std::optional<Reply>(const Call&, std::size_t)> FailAt(std::size_t position, std::uint32_t status)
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

std::optional<Reply> ScriptedReply(const Call& call)
{
    auto& devices = ScriptedDevices::Instance();
    if (!devices.Script)
        return std::nullopt;
    return devices.Script(call, devices.Calls().size() - 1);
}

// The board's own answer to a read: the controller's RAM and registers over its own request,
// the EEPROM over our firmware's.
Reply BoardRead(Board& board, const Call& call)
{
    std::vector<std::uint8_t> bytes;
    if (call.Request == FX2_REQ_RAM) {
        for (std::int32_t i = 0; i < call.Length; ++i) {
            const auto address = static_cast<std::uint16_t>(call.Value + i);
            bytes.push_back(address == fx2::reg::USBCS ? board.ControllerByte : board.Ram[address]);
        }
        return Reply{kStatusSuccess, std::nullopt, bytes};
    }
    if (call.Request == HELPER_REQ_EEPROM && board.EepromStatus == kStatusSuccess) {
        for (std::int32_t i = 0; i < call.Length; ++i)
            bytes.push_back(board.Eeprom.at((call.Value + i) % board.Eeprom.size()));
        return Reply{kStatusSuccess, std::nullopt, bytes};
    }
    return Reply{call.Request == HELPER_REQ_EEPROM ? board.EepromStatus : std::uint32_t{kStatusPipe}, 0, std::nullopt};
}

std::uint32_t BoardWrite(Board& board, const Call& call)
{
    if (call.Request == FX2_REQ_RAM) {
        for (std::size_t i = 0; i < call.Data.size(); ++i)
            board.Ram[static_cast<std::uint16_t>(call.Value + i)] = call.Data[i];
        return kStatusSuccess;
    }
    if (call.Request == HELPER_REQ_EEPROM && board.EepromStatus == kStatusSuccess) {
        for (std::size_t i = 0; i < call.Data.size(); ++i)
            board.Eeprom.at((call.Value + i) % board.Eeprom.size()) = call.Data[i];
        return kStatusSuccess;
    }
    return call.Request == HELPER_REQ_EEPROM ? board.EepromStatus : std::uint32_t{kStatusPipe};
}

} // namespace

namespace scripted {
namespace {

std::uint32_t GetDevices() noexcept
{
    auto& devices = ScriptedDevices::Instance();
    Call& call = devices.Begin(Call{Op::GetDevices});
    call.Status = devices.DeviceMask();
    return call.Status;
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void*, void*,
                              void*) noexcept
{
    auto& devices = ScriptedDevices::Instance();
    Call& call = devices.Begin(Call{Op::QueryDeviceInfo, device});
    call.CountGiven = count != nullptr;
    Board* board = devices.Find(device);
    if (auto reply = ScriptedReply(call))
        call.Status = reply->Status;
    else
        call.Status = board ? board->QueryStatus : std::uint32_t{kStatusNotFound};
    if (call.Status == kStatusSuccess && board)
        *productId = board->ProductId;
    return call.Status;
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    auto& devices = ScriptedDevices::Instance();
    Call& call = devices.Begin(Call{Op::VendorRead, device, request, value, index, *length});
    Board* board = devices.Find(device);
    std::optional<Reply> scripted = ScriptedReply(call);
    Reply reply{kStatusNotFound, 0, std::nullopt};
    if (scripted) {
        reply = *scripted;
        if (!reply.Data && board && reply.Status == kStatusSuccess)
            reply.Data = BoardRead(*board, call).Data;
    } else if (board) {
        reply = BoardRead(*board, call);
    }
    const std::vector<std::uint8_t> bytes = reply.Data.value_or(std::vector<std::uint8_t>{});
    const auto delivered = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(*length, 0)));
    std::copy_n(bytes.begin(), delivered, buffer);
    call.Data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(delivered));
    *length = reply.Length.value_or(static_cast<std::int32_t>(delivered));
    call.Status = reply.Status;
    return call.Status;
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    auto& devices = ScriptedDevices::Instance();
    Call& call = devices.Begin(Call{Op::VendorWrite, device, request, value, index, static_cast<std::int32_t>(length),
                                    std::vector<std::uint8_t>(data, data + length)});
    Board* board = devices.Find(device);
    if (auto reply = ScriptedReply(call))
        call.Status = reply->Status;
    else
        call.Status = board ? BoardWrite(*board, call) : std::uint32_t{kStatusNotFound};
    return call.Status;
}
} // namespace

DeviceLibrary Library()
{
    return {GetDevices, QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace scripted
