// SPDX-License-Identifier: MIT
#include "InstanceLock.h"

#include "RuntimeFolder.h"

#include <QDir>
#include <QLocalSocket>
#include <QWidget>

namespace {

// Empty when there is no private folder for the lock: then no copy takes one.
QString BasePath(const QString& name, const QString& directory)
{
    const QString folder = directory.isEmpty() ? UserRuntimeFolder(name) : directory;
    return IsPrivateFolder(folder) ? QDir(folder).filePath(name) : QString();
}

} // namespace

InstanceLock::InstanceLock(const QString& name, const QString& directory)
    : path_(BasePath(name, directory)), lock_(LockPath())
{
    if (path_.isEmpty())
        return;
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
    // Still the only copy without it; a later start just cannot raise this window.
    if (!server_.listen(SocketPath()))
        qWarning("%s cannot listen on %s (%s): a later start cannot raise this window.", qPrintable(name),
                 qPrintable(SocketPath()), qPrintable(server_.errorString()));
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
