// SPDX-License-Identifier: MIT
// --watch's rules, free of time, output and the device library: fed with the boards of each scan
// and with what each update it asked for came to, it says what happened to every board.
//
// A board is known by its USB location, which it keeps across a replug; where the library cannot
// say where boards are plugged in, by its device index. A board that reports another identity
// than at the last scan has been replugged in between, even if no scan missed it.
#pragma once

#include "BoardListing.h"
#include "BoardUpdate.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct WatchEvent {
    enum class Kind {
        Appeared, // a board came onto the list
        Updated,
        Failed,    // not tried again until it is replugged
        Skipped,   // the library would not write it: no KV-4810
        Confirmed, // an updated board came back at its place with the new identity
        Left,      // a board went off the list
    };
    Kind What = Kind::Appeared;
    ListedBoard Board;  // as the scan showed it; for Left, as the last scan that had it did
    BoardUpdate Update; // Updated, Failed, Skipped: what its update came to
    // Left: an updated board that left where the new identity cannot be seen, so it never will be
    // confirmed.
    bool Unconfirmed = false;
};

struct WatchTally {
    unsigned Updated = 0;
    unsigned Confirmed = 0;
    unsigned Failed = 0;
    unsigned Skipped = 0;
    unsigned LeftUnconfirmed = 0;
    bool Denied = false; // some board could not be opened for lack of permission
};

// Whether the watch updates `board`: old boards, corrupted ones that can be opened, and new-style
// ones that came up as the bare controller. A new-style board still reporting the old identity
// only needs its replug.
bool WatchUpdates(const ListedBoard& board);

class BoardWatch {
public:
    // `confirms`: the library lists boards that came up with the new identity and says where
    // each board is plugged in, so that an updated board can be seen coming back.
    explicit BoardWatch(bool confirms) : confirms_(confirms) {}

    // One scan's boards, in device order. Returns what changed since the last scan: the boards
    // that left, then those that appeared or came back, each in device order.
    std::vector<WatchEvent> Scanned(const std::vector<ListedBoard>& boards);
    // The boards of the last scan waiting for their update (WatchUpdates), in device order; each
    // is due once, until Finished.
    std::vector<ListedBoard> Due() const;
    // Takes what the update of `board`, one of Due(), came to.
    WatchEvent Finished(const ListedBoard& board, const BoardUpdate& update);

    const WatchTally& Tally() const { return tally_; }
    // The boards --count counts: confirmed, failed, and updated ones that left unconfirmed.
    unsigned Done() const { return tally_.Confirmed + tally_.Failed + tally_.LeftUnconfirmed; }

private:
    enum class Phase { Due, LeftAlone, Updated, Failed, Skipped, Confirmed };
    struct Tracked {
        ListedBoard Board;
        Phase State = Phase::LeftAlone;
    };

    std::string KeyOf(const ListedBoard& board) const;
    WatchEvent Left(const std::string& key, const Tracked& tracked);
    WatchEvent Arrived(const std::string& key, const ListedBoard& board);

    bool confirms_;
    std::map<std::string, Tracked> present_; // by key
    std::set<std::string> awaitingReplug_;   // updated boards that left, by key
    WatchTally tally_;
};
