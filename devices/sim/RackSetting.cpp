// SPDX-License-Identifier: MIT
#include "RackSetting.h"

#include "QORVEL.h"
#include "fx2_boot.h"
#include "helper_protocol.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <utility>

namespace rack {

namespace {

// Turns the rack's text setting into board entries and decides which vendor requests a standing
// fault is aimed at. The text is cut to its limit, stripped of comments and split at separators;
// each entry is then taken apart at ":", "@", "*" and "=" by small helpers that return nothing on
// bad input. A bad option rejects its whole entry, and the parser goes on with the next one. The
// last two functions work on single requests and keep no state, so the caller carries the
// header-write flag from call to call.
constexpr std::pair<std::string_view, FaultTarget> kFailures[] = {
    {"fail-load", FaultTarget::FirmwareLoad},
    {"fail-write", FaultTarget::HeaderWrite},
    {"fail-readback", FaultTarget::ReadBack},
};

constexpr std::string_view kMismatch = "mismatch";
constexpr std::string_view kReplug = "replug";

// Accepts plain decimal digits only, and the whole text must be used up: "9x", "0x9", "+9", an
// empty text or a number too large for the type all give nothing.
template <typename Number>
std::optional<Number> NumberOf(std::string_view text)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

template <typename Value, std::size_t N>
std::optional<Value> Lookup(const std::pair<std::string_view, Value> (&table)[N], std::string_view name)
{
    const auto found =
        std::find_if(std::begin(table), std::end(table), [&](const auto& row) { return row.first == name; });
    if (found == std::end(table))
        return std::nullopt;
    return found->second;
}

std::string_view Before(std::string_view text, char separator)
{
    // Without a separator, find() gives npos and substr() returns the whole text, so "mismatch"
    // comes back unchanged.
    return text.substr(0, text.find(separator));
}

// What follows the first `separator`, or nothing when there is none.
std::optional<std::string_view> After(std::string_view text, char separator)
{
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    return text.substr(at + 1);
}

// "fail-write=9", "fail-write=9*1", "mismatch", "mismatch*2".
std::optional<StandingFault> FaultOf(std::string_view option)
{
    StandingFault fault;
    // The count is split off first, so the rest is parsed alike with or without it:
    // "fail-write=9*1" gives Times 1 and leaves "fail-write=9". A "*" with no number after it
    // rejects the option.
    if (const auto times = After(option, '*')) {
        fault.Times = NumberOf<unsigned>(*times);
        if (!fault.Times)
            return std::nullopt;
        option = Before(option, '*');
    }
    if (option == kMismatch) {
        fault.Target = FaultTarget::ReadBack;
        fault.Garble = true;
        return fault;
    }
    const auto target = Lookup(kFailures, Before(option, '='));
    const auto status = After(option, '=');
    if (!target || !status)
        return std::nullopt;
    fault.Target = *target;
    const auto number = NumberOf<std::uint32_t>(*status);
    // Status 0 is refused, so a parsed fault that does not garble always carries a nonzero status.
    if (!number || *number == 0)
        return std::nullopt;
    fault.Status = *number;
    return fault;
}

// Applies one ":" option to `board`; false when it is not understood.
bool ApplyOption(BoardSetting& board, std::string_view option)
{
    // Repeating a part option lets the last one win, while repeated faults add up in the order
    // written.
    if (option == "24c02" || option == "24c64") {
        board.Part = option == "24c02" ? sim::k24C02 : sim::k24C64;
        return true;
    }
    if (option == kReplug) {
        board.Replug = true;
        return true;
    }
    const auto fault = FaultOf(option);
    if (fault)
        board.Faults.push_back(*fault);
    return fault.has_value();
}

// An entry as an error line quotes it: a garbled file can hold entries of any length.
std::string Quoted(std::string_view entry)
{
    constexpr std::size_t kLongest = 80;
    return entry.size() <= kLongest ? std::string(entry) : std::string(entry.substr(0, kLongest)) + "...";
}

// The board an entry describes, or nothing with `error` saying why.
std::optional<BoardSetting> BoardOf(std::string_view entry, std::string& error)
{
    const std::string_view head = Before(entry, ':');
    const BoardKind* kind = FindBoardKind(Before(head, '@'));
    const auto indexText = After(head, '@');
    // A missing "@" and a malformed number both end as no index, so one test below covers them.
    const auto index = indexText ? NumberOf<unsigned>(*indexText) : std::nullopt;
    if (!kind || !index || *index >= kDeviceCount) {
        error = "not a board (kind@index, index 0 to 31): " + Quoted(entry);
        return std::nullopt;
    }
    BoardSetting board{*index, kind};
    // Walks the options from left to right: "old@0:24c64:replug" yields "24c64", then "replug". A
    // trailing ":" yields an empty option, which is refused.
    for (auto rest = After(entry, ':'); rest; rest = After(*rest, ':')) {
        const std::string_view option = Before(*rest, ':');
        if (!ApplyOption(board, option)) {
            error = "option not understood in " + Quoted(entry) + ": " + Quoted(option);
            return std::nullopt;
        }
    }
    return board;
}

std::string_view WithoutComments(std::string_view text, std::string& kept)
{
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view line = Before(rest, '\n');
        // The newline is put back after each line, so a comment's removal cannot join entries of
        // neighbouring lines. The returned view points into `kept`, which must outlive it
        // unchanged.
        kept.append(Before(line, '#')).push_back('\n');
        rest = After(rest, '\n').value_or(std::string_view{});
    }
    return kept;
}

} // namespace

RackSetting ParseRackSetting(std::string_view text)
{
    constexpr std::string_view kSeparators = ", \t\r\n";
    RackSetting setting;
    // The search for the last separator includes the byte just past the limit, so an entry ending
    // exactly there is kept. With no separator at all, npos + 1 wraps to 0 and nothing is read.
    if (text.size() > kMaxSettingBytes) {
        setting.Errors.push_back("longer than " + std::to_string(kMaxSettingBytes) + " bytes: the rest is left out");
        // Up to the last whole entry, so that a cut entry does not stand for another board.
        text = text.substr(0, text.find_last_of(kSeparators, kMaxSettingBytes) + 1);
    }
    std::string kept;
    const std::string_view plain = WithoutComments(text, kept);
    std::size_t said = 0;
    std::size_t unsaid = 0;
    for (std::size_t start = plain.find_first_not_of(kSeparators); start != std::string_view::npos;) {
        // The last entry may have no separator after it; min() turns npos into the end of the
        // text.
        const std::size_t end = std::min(plain.find_first_of(kSeparators, start), plain.size());
        std::string error;
        if (auto board = BoardOf(plain.substr(start, end - start), error)) {
            // Done only once the new entry has parsed, so a bad later entry leaves an earlier
            // board at that index alone.
            std::erase_if(setting.Boards, [&](const BoardSetting& other) { return other.Index == board->Index; });
            setting.Boards.push_back(std::move(*board));
        } else if (said < kMaxErrors) {
            // Counted apart from Errors, which may already hold the line about the cut. With 20
            // bad entries, 16 are quoted and the last line counts 4 more.
            ++said;
            setting.Errors.push_back(std::move(error));
        } else {
            ++unsaid;
        }
        start = plain.find_first_not_of(kSeparators, end);
    }
    if (unsaid > 0)
        setting.Errors.push_back("and " + std::to_string(unsaid) + " more entries not understood");
    return setting;
}

std::optional<std::string> ReadRackFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text(kMaxSettingBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early; gcount() says how many bytes arrived,
    // and the padding is dropped.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

bool Hits(const StandingFault& fault, const VendorRequest& call)
{
    // Only the kind of request is matched here; Times and Garble are left to the caller. A
    // one-byte EEPROM write is no header write, and a read at address 0 counts only after one.
    switch (fault.Target) {
    case FaultTarget::FirmwareLoad: return call.Write && call.Request == FX2_REQ_RAM;
    case FaultTarget::HeaderWrite: return call.Write && call.Request == HELPER_REQ_EEPROM && call.Length > 1;
    case FaultTarget::ReadBack:
        return !call.Write && call.Request == HELPER_REQ_EEPROM && call.Value == 0 && call.AfterHeaderWrite;
    }
    return false;
}

bool HeaderWrittenAfter(const VendorRequest& call, bool before)
{
    if (call.Write && call.Request == FX2_REQ_RAM)
        return false;
    // Once set, the flag lasts through reads and other writes until firmware is loaded again. An
    // 8-byte EEPROM write sets it, a 1-byte one leaves it as it was.
    return before || (call.Write && call.Request == HELPER_REQ_EEPROM && call.Length > 1);
}

} // namespace rack
