// SPDX-License-Identifier: MIT
#include "RuntimeFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>

#include <unistd.h>

namespace {

// The user's cache folder as the XDG base directory rules define it: a relative value is ignored.
QString CacheHome()
{
    const QString set = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir::isAbsolutePath(set) ? set : QDir::homePath() + QStringLiteral("/.cache");
}

} // namespace

bool IsPrivateFolder(const QString& path)
{
    const QFileInfo folder(path);
    return folder.isAbsolute() && folder.isDir() && !folder.isSymLink() && folder.ownerId() == ::geteuid() &&
           (folder.permissions() & (QFile::WriteGroup | QFile::WriteOther)) == 0;
}

QString UserRuntimeFolder(const QString& name)
{
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); IsPrivateFolder(runtime))
        return runtime;
    const QString cache = CacheHome();
    const QString own = QDir(cache).filePath(name + QLatin1Char('-') + QHostInfo::localHostName());
    QDir().mkpath(cache);
    // Fails when the folder exists: whoever made it, the check below decides.
    QDir().mkdir(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return IsPrivateFolder(own) ? own : QString();
}
