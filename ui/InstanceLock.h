// SPDX-License-Identifier: MIT
// Keeps the Qt program to one running copy per user: the first copy holds a lock file in a
// private folder of the user's (RuntimeFolder.h) and listens on a local socket beside it; a
// later copy finds the lock taken, asks the first copy to show its window, and leaves.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QWidget;

class InstanceLock : public QObject {
    Q_OBJECT

public:
    // `name` names the lock and the socket inside `directory`, UserRuntimeFolder(name) when
    // empty. A directory that is no private folder of the user's takes no lock.
    explicit InstanceLock(const QString& name, const QString& directory = {});

    // True in the copy that holds the lock, and wherever no lock can be made at all (a copy
    // that cannot tell must not refuse to run).
    bool IsFirst() const { return first_; }

    // In the first copy: whether a later copy can reach it to raise its window.
    bool Listening() const { return server_.isListening(); }

    // From a later copy: asks the first one to show its window. False when it did not answer
    // within `timeoutMs`.
    bool AskFirstToShow(int timeoutMs) const;

    // In the first copy: shows, un-minimises and raises `window` whenever a later copy asks.
    void RaiseWhenAsked(QWidget& window);

    // Absolute paths; empty when no lock is taken.
    QString LockPath() const { return path_.isEmpty() ? QString() : path_ + QStringLiteral(".lock"); }
    QString SocketPath() const { return path_.isEmpty() ? QString() : path_ + QStringLiteral(".socket"); }

signals:
    void ShowRequested();

private:
    QString path_; // the folder and the name, without suffix; empty without a private folder
    QLockFile lock_;
    QLocalServer server_;
    bool first_ = true;
};
