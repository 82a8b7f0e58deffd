// SPDX-License-Identifier: MIT
#include "InstanceLock.h"
#include "SingleInstance.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kPatienceMs = 20000;
const QString kName = QStringLiteral("kv4810-test");

class InstanceLockTest : public testing::Test {
protected:
    QTemporaryDir runtime;
};

TEST_F(InstanceLockTest, SecondCopyIsNotFirstAndRaisesTheFirstWindow)
{
    InstanceLock first(kName, runtime.path());
    QWidget window;
    first.RaiseWhenAsked(window);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    ASSERT_TRUE(first.IsFirst());

    InstanceLock second(kName, runtime.path());
    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(second.AskFirstToShow(kPatienceMs));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, kPatienceMs));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(InstanceLockTest, TheLockGoesWithTheFirstCopy)
{
    auto first = std::make_unique<InstanceLock>(kName, runtime.path());
    ASSERT_TRUE(first->IsFirst());
    first.reset();

    InstanceLock next(kName, runtime.path());
    EXPECT_TRUE(next.IsFirst());
    InstanceLock later(kName, runtime.path());
    EXPECT_TRUE(later.AskFirstToShow(kPatienceMs)) << "the new first copy listens";
}

TEST_F(InstanceLockTest, OtherNamesAndDirectoriesDoNotCollide)
{
    QTemporaryDir otherUser;
    InstanceLock first(kName, runtime.path());
    EXPECT_TRUE(InstanceLock(kName + QStringLiteral("-other"), runtime.path()).IsFirst());
    EXPECT_TRUE(InstanceLock(kName, otherUser.path()).IsFirst());
}

TEST_F(InstanceLockTest, WithoutAnyPlaceForTheLockTheProgramStillRuns)
{
    InstanceLock nowhere(kName, runtime.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(nowhere.IsFirst());
}

// The installed program itself, started twice for one user.
class ProgramInstanceTest : public InstanceLockTest {
protected:
    void start(QProcess& program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KV4810_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(kPatienceMs));
    }

    // Until the program holds the lock and listens.
    bool owns(const QProcess& program)
    {
        const QString lockPath = runtime.filePath(QStringLiteral("%1.lock").arg(window::kInstanceName));
        const QString socketPath = runtime.filePath(QStringLiteral("%1.socket").arg(window::kInstanceName));
        return QTest::qWaitFor(
            [&] {
                qint64 pid = 0;
                QString host, application;
                QLockFile lock(lockPath);
                return lock.getLockInfo(&pid, &host, &application) && pid == program.processId() &&
                       QFileInfo::exists(socketPath);
            },
            kPatienceMs);
    }

    void TearDown() override
    {
        for (QProcess* program : {&first, &second}) {
            program->kill();
            program->waitForFinished(kPatienceMs);
        }
    }

    QProcess first, second;
};

TEST_F(ProgramInstanceTest, SecondStartSaysSoAndLeavesTheFirstRunning)
{
    start(first);
    ASSERT_TRUE(owns(first));

    start(second);
    ASSERT_TRUE(second.waitForFinished(kPatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains(window::kAlreadyRunningText));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramInstanceTest, StartAfterACrashRuns)
{
    start(first);
    ASSERT_TRUE(owns(first));
    first.kill();  // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));

    start(second);
    EXPECT_TRUE(owns(second));
    EXPECT_EQ(second.state(), QProcess::Running);
}

} // namespace
