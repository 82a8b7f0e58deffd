// SPDX-License-Identifier: MIT
// Where the single-instance lock and its socket live: a folder only this user can write to, at
// an absolute path that every copy of the program finds wherever it is started from. Anything
// else would let a copy started from another folder run beside the first, or let another local
// user take the name first and block the program.
#pragma once

#include <QString>

// True when `path` is absolute, a directory and not a symbolic link, owned by this user, and
// neither its group nor others may write to it.
bool IsPrivateFolder(const QString& path);

// $XDG_RUNTIME_DIR when it is a private folder; else `name`-<host> in the user's cache folder
// ($XDG_CACHE_HOME when absolute, else ~/.cache), created 0700 when missing; empty when that is
// no private folder either. The host name keeps copies on machines that share a home apart.
QString UserRuntimeFolder(const QString& name);
