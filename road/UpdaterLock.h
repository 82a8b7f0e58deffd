// SPDX-License-Identifier: MIT
// One updater per board: the window holds the updater lock for each update, the command line for
// the whole of --update and of --watch, so that two of the program's copies never write boards at
// once. A program whose device library keeps a board to one user by itself (libusb claims the
// board's interface) needs no lock; each Windows program hands its own down.
#pragma once

inline constexpr char kAnotherUpdaterText[] =
    "Another KV-4810 ID updater is writing boards on this computer (its window, --update or a --watch "
    "station). Nothing was written; try again when it has finished.";

class UpdaterLock {
public:
    virtual ~UpdaterLock() = default;
    // Takes the lock for this program; false when another updater holds it.
    virtual bool TryTake() = 0;
    // Lets go of what TryTake took.
    virtual void Release() = 0;
};

// Holds `lock` for its lifetime when it could take it. Without a lock every turn is held.
class UpdaterTurn {
public:
    explicit UpdaterTurn(UpdaterLock* lock)
        : taken_(lock != nullptr && lock->TryTake() ? lock : nullptr), held_(lock == nullptr || taken_ != nullptr)
    {
    }
    ~UpdaterTurn()
    {
        if (taken_ != nullptr)
            taken_->Release();
    }
    UpdaterTurn(const UpdaterTurn&) = delete;
    UpdaterTurn& operator=(const UpdaterTurn&) = delete;

    bool Held() const { return held_; }

private:
    UpdaterLock* taken_;
    bool held_;
};
