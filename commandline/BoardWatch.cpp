// SPDX-License-Identifier: MIT
#include "BoardWatch.h"

#include "fx2_boot.h"

#include <algorithm>

namespace {

bool SameIdentity(const ListedBoard& a, const ListedBoard& b)
{
    return a.Finding.ReportedProductId == b.Finding.ReportedProductId && a.Place.VendorId == b.Place.VendorId;
}

bool ByDevice(const WatchEvent& a, const WatchEvent& b)
{
    return a.Board.Device < b.Board.Device;
}

} // namespace

bool WatchUpdates(const ListedBoard& board)
{
    switch (board.Finding.Class) {
    case BoardClass::Old: return true;
    case BoardClass::Corrupt: return !LacksPermission(board.Finding);
    // Its header's first byte was wiped, so the board can never come up with the new identity
    // as it is: no replug will help.
    case BoardClass::New: return board.Finding.ReportedProductId == FX2_DEFAULT_PRODUCT_ID;
    case BoardClass::Updated:
    case BoardClass::None: break;
    }
    return false;
}

std::string BoardWatch::KeyOf(const ListedBoard& board) const
{
    if (confirms_ && !board.Place.Location.empty())
        return board.Place.Location;
    return "index " + std::to_string(board.Device);
}

std::vector<WatchEvent> BoardWatch::Scanned(const std::vector<ListedBoard>& boards)
{
    std::map<std::string, const ListedBoard*> seen;
    for (const ListedBoard& board : boards)
        seen.emplace(KeyOf(board), &board);

    std::vector<WatchEvent> gone;
    for (auto tracked = present_.begin(); tracked != present_.end();) {
        const auto now = seen.find(tracked->first);
        if (now != seen.end() && SameIdentity(tracked->second.Board, *now->second)) {
            tracked->second.Board = *now->second;
            seen.erase(now);
            ++tracked;
        } else {
            gone.push_back(Left(tracked->first, tracked->second));
            tracked = present_.erase(tracked);
        }
    }
    std::sort(gone.begin(), gone.end(), ByDevice);

    std::vector<WatchEvent> came;
    for (const auto& [key, board] : seen)
        came.push_back(Arrived(key, *board));
    std::sort(came.begin(), came.end(), ByDevice);

    gone.insert(gone.end(), came.begin(), came.end());
    return gone;
}

WatchEvent BoardWatch::Left(const std::string& key, const Tracked& tracked)
{
    WatchEvent event{WatchEvent::Kind::Left, tracked.Board};
    if (tracked.State == Phase::Updated) {
        if (confirms_) {
            awaitingReplug_.insert(key);
        } else {
            event.Unconfirmed = true;
            ++tally_.LeftUnconfirmed;
        }
    }
    return event;
}

WatchEvent BoardWatch::Arrived(const std::string& key, const ListedBoard& board)
{
    const bool replugged = awaitingReplug_.erase(key) > 0;
    if (replugged && board.Finding.Class == BoardClass::Updated) {
        present_[key] = {board, Phase::Confirmed};
        ++tally_.Confirmed;
        return {WatchEvent::Kind::Confirmed, board};
    }
    if (LacksPermission(board.Finding))
        tally_.Denied = true;
    present_[key] = {board, WatchUpdates(board) ? Phase::Due : Phase::LeftAlone};
    return {WatchEvent::Kind::Appeared, board};
}

std::vector<ListedBoard> BoardWatch::Due() const
{
    std::vector<ListedBoard> due;
    for (const auto& [key, tracked] : present_) {
        if (tracked.State == Phase::Due)
            due.push_back(tracked.Board);
    }
    std::sort(due.begin(), due.end(), [](const ListedBoard& a, const ListedBoard& b) { return a.Device < b.Device; });
    return due;
}

WatchEvent BoardWatch::Finished(const ListedBoard& board, const BoardUpdate& update)
{
    Phase state = Phase::Failed;
    WatchEvent::Kind kind = WatchEvent::Kind::Failed;
    switch (update.What) {
    case BoardUpdate::Outcome::Updated:
        state = Phase::Updated;
        kind = WatchEvent::Kind::Updated;
        ++tally_.Updated;
        break;
    case BoardUpdate::Outcome::NotKv4810:
        state = Phase::Skipped;
        kind = WatchEvent::Kind::Skipped;
        ++tally_.Skipped;
        break;
    case BoardUpdate::Outcome::Failed: ++tally_.Failed; break;
    }
    if (const auto tracked = present_.find(KeyOf(board)); tracked != present_.end())
        tracked->second.State = state;
    return {kind, board, update};
}
