// SPDX-License-Identifier: MIT
// What one update road knows of the board it writes, kept across its attempts and its wipe: the
// boot header the board held before the first header write (the record of what was there), the
// verdict on that header (EepromGuard.h: only a KV-4810's is written unasked, whatever the board
// reports), and the user's word that it is a KV-4810. The verdict of the first attempt holds for the retry, which may
// meet a header the first write left mixed. When another board turns up at the index (it reports another product ID, or
// its header is none our writes can have made of the first), all of it is forgotten, the user's word included. The four
// functions say no more of which device is at an index, so a board swapped for one with the same product ID and header
// is not told apart: it would be the same for any write.
#pragma once

#include "EepromGuard.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class HeaderGuard {
public:
    // Where a device library says which vendor ID a board came up with (the backend's VendorId):
    // 0 and the ID, or a status when it cannot say.
    using VendorIdQuery = std::function<std::uint32_t(std::uint32_t device, std::uint32_t& vendorId)>;

    // Without `vendorId`, or where it cannot say, an old-style header is judged by its product ID
    // alone.
    explicit HeaderGuard(std::uint32_t device, VendorIdQuery vendorId = {})
        : device_(device), vendorId_(std::move(vendorId))
    {
    }

    // The user named this very board as a KV-4810: its EEPROM is written whatever it holds.
    void Confirm() { confirmed_ = true; }

    // Called once, when ClearToWrite first lets a header write go to the board judged (again
    // after another board turned up), before that write: the moment to record what is about to
    // be replaced.
    void BeforeFirstWrite(std::function<void()> record) { beforeFirstWrite_ = std::move(record); }

    // With the helper running, before a header write: asks the board's product ID (and vendor ID,
    // where the library says) and reads the header about to be replaced (through the helper's
    // EEPROM request). The first read, and the first after another board turned up at the index,
    // is kept and judged. Returns 0 when the header may be written; kStatusNotKv4810 when it may
    // not (nothing is to be sent); the status of the query, or kStatusNoDevice from the read,
    // when the board is gone.
    std::uint32_t ClearToWrite();

    // Before the wipe, with the helper running: true when the board at the index is still the one
    // the road judged.
    bool SameBoard() const;

    // The header as read back after a write: the bytes that arrived.
    void NoteReadBack(std::span<const std::uint8_t> bytes) { after_.assign(bytes.begin(), bytes.end()); }

    // Whether the last ClearToWrite refused the board, and what its EEPROM holds then.
    bool Refused() const { return refused_; }
    std::string Holds() const { return refused_ ? found_->Verdict.Holds : std::string(); }

    // The header before the first write (empty when it could not be read) and as read back after
    // the last write (empty when no read-back arrived).
    std::vector<std::uint8_t> Before() const { return found_ ? found_->Header : std::vector<std::uint8_t>(); }
    // The status of the read that Before() holds; 0 when it arrived (whole or not).
    std::uint32_t BeforeStatus() const { return found_ ? found_->ReadStatus : 0; }
    const std::vector<std::uint8_t>& After() const { return after_; }

private:
    struct Finding {
        std::uint32_t ProductId;          // what the board reported when its header was read
        std::vector<std::uint8_t> Header; // what the read delivered; empty when it failed
        std::uint32_t ReadStatus;         // the read's status
        board::EepromVerdict Verdict;
        bool Recorded = false; // BeforeFirstWrite was told of it
    };
    bool SameBoard(std::uint32_t productId, const std::vector<std::uint8_t>& header) const;
    board::ReportedIdentity ReportedIdentity(std::uint32_t productId) const;
    void ForgetBoard();

    std::uint32_t device_;
    VendorIdQuery vendorId_;
    std::function<void()> beforeFirstWrite_;
    bool confirmed_ = false;
    bool refused_ = false;
    std::optional<Finding> found_;
    std::vector<std::uint8_t> after_;
};
