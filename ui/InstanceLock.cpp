// SPDX-License-Identifier: MIT
#include "InstanceLock.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {

QString basePath(const QString& name, const QString& directory)
{
    const QString dir =
        directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : directory;
    return QDir(dir).filePath(name);
}

} // namespace

InstanceLock::InstanceLock(const QString& name, const QString& directory)
    : path_(basePath(name, directory)), lock_(LockPath())
{
    // The lock lasts as long as its process: only a dead owner makes it stale, never its age.
    lock_.setStaleLockTime(0);
    first_ = lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError;
    if (!first_ || !lock_.isLocked())
        return;
    // Holding the lock, any socket file left there belongs to a copy that died.
    QLocalServer::removeServer(SocketPath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* asker = server_.nextPendingConnection()) {
            asker->disconnectFromServer();
            asker->deleteLater();
        }
        emit ShowRequested();
    });
    server_.listen(SocketPath());
}

bool InstanceLock::AskFirstToShow(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    return socket.waitForConnected(timeoutMs);
}

void InstanceLock::RaiseWhenAsked(QWidget& window)
{
    connect(this, &InstanceLock::ShowRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
}
