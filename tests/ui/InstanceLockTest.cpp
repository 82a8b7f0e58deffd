// SPDX-License-Identifier: MIT
#include "InstanceLock.h"
#include "RuntimeFolder.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>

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
    EXPECT_TRUE(nowhere.LockPath().isEmpty()) << "no lock in the current folder";
    EXPECT_TRUE(nowhere.SocketPath().isEmpty()) << "no socket under a shared temporary name";
}

// A socket path longer than a local socket's address can hold: the lock is held, so the copy
// stays the only one, but it knows no later copy can reach it.
TEST_F(InstanceLockTest, FirstCopyKnowsWhetherItListens)
{
    QString deep = runtime.path();
    while (deep.size() < 120)
        deep += QStringLiteral("/a-folder-name-of-some-length");
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    InstanceLock unreachable(kName, deep);
    EXPECT_TRUE(unreachable.IsFirst());
    EXPECT_FALSE(unreachable.Listening());
    EXPECT_FALSE(InstanceLock(kName, deep).IsFirst());

    InstanceLock first(kName, runtime.path());
    EXPECT_TRUE(first.Listening());
}

constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Where the lock goes for each state of the runtime folder the session gives (or does not).
struct RuntimeCase {
    const char* name;
    std::optional<QString> runtime; // XDG_RUNTIME_DIR: none, or a folder below the test's
    QFile::Permissions mode;        // of that folder
    bool ownedByAnother;            // that folder belongs to another user
    bool fallbackTaken;             // another user made the fallback folder first
    enum { Runtime, Fallback, Nowhere } expected;
};

void PrintTo(const RuntimeCase& c, std::ostream* os)
{
    *os << c.name;
}

const QFile::Permissions kOpen = kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

const RuntimeCase kRuntimeCases[] = {
    {"Private", QStringLiteral("run"), kPrivate, false, false, RuntimeCase::Runtime},
    {"ReadableByOthers", QStringLiteral("run"), kOpen, false, false, RuntimeCase::Runtime},
    {"Unset", std::nullopt, kPrivate, false, false, RuntimeCase::Fallback},
    {"NotAbsolute", QStringLiteral("relative"), kPrivate, false, false, RuntimeCase::Fallback},
    {"Missing", QStringLiteral("missing"), kPrivate, false, false, RuntimeCase::Fallback},
    {"OwnedByAnother", QStringLiteral("run"), kPrivate, true, false, RuntimeCase::Fallback},
    {"GroupWritable", QStringLiteral("run"), kPrivate | QFile::WriteGroup, false, false, RuntimeCase::Fallback},
    {"WorldWritable", QStringLiteral("run"), kOpen | QFile::WriteGroup | QFile::WriteOther, false, false,
     RuntimeCase::Fallback},
    {"SymbolicLink", QStringLiteral("link"), kPrivate, false, false, RuntimeCase::Fallback},
    {"UnsetAndFallbackTaken", std::nullopt, kPrivate, false, true, RuntimeCase::Nowhere},
    {"OpenAndFallbackTaken", QStringLiteral("run"), kOpen | QFile::WriteOther, false, true, RuntimeCase::Nowhere},
};

class RuntimeFolderTest : public testing::TestWithParam<RuntimeCase> {
protected:
    void SetUp() override
    {
        for (const char* variable : kVariables)
            saved_.push_back(qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override
    {
        QDir::setCurrent(startedIn_);
        for (std::size_t n = 0; n < std::size(kVariables); ++n) {
            if (saved_[n])
                qputenv(kVariables[n], *saved_[n]);
            else
                qunsetenv(kVariables[n]);
        }
    }

    // Gives `path` to a user other than this one; only root can.
    static bool giveAway(const QString& path)
    {
        return ::chown(QFile::encodeName(path).constData(), ::geteuid() + 1, ::getegid() + 1) == 0;
    }

    QString fallback() const
    {
        return home.filePath(QStringLiteral(".cache/%1-%2").arg(kName, QHostInfo::localHostName()));
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<QByteArray>> saved_;
    const QString startedIn_ = QDir::currentPath();
    QTemporaryDir home;
    QTemporaryDir sessions;
};

TEST_P(RuntimeFolderTest, LockStandsOnlyWhereOnlyTheUserCanWrite)
{
    const RuntimeCase& c = GetParam();
    const QString run = sessions.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkdir(run, c.mode));
    ASSERT_TRUE(QFile::setPermissions(run, c.mode)); // whatever the umask
    ASSERT_TRUE(QFile::link(run, sessions.filePath(QStringLiteral("link"))));
    if (c.ownedByAnother && !giveAway(run))
        GTEST_SKIP() << "only root can give a folder to another user";
    if (c.fallbackTaken) {
        ASSERT_TRUE(QDir().mkpath(fallback()));
        if (!giveAway(fallback()))
            GTEST_SKIP() << "only root can give a folder to another user";
    }
    if (!c.runtime)
        qunsetenv("XDG_RUNTIME_DIR");
    else if (*c.runtime == QStringLiteral("relative") && QDir::setCurrent(sessions.path()))
        qputenv("XDG_RUNTIME_DIR", "run"); // names the private folder, from where the program stands
    else
        qputenv("XDG_RUNTIME_DIR", sessions.filePath(*c.runtime).toLocal8Bit());

    const QString folder = UserRuntimeFolder(kName);
    InstanceLock lock(kName);
    EXPECT_TRUE(lock.IsFirst());
    switch (c.expected) {
    case RuntimeCase::Runtime: EXPECT_EQ(folder, run); break;
    case RuntimeCase::Fallback:
        EXPECT_EQ(folder, fallback());
        EXPECT_EQ(QFileInfo(folder).permissions() & (kOpen | QFile::WriteGroup | QFile::WriteOther) & ~kPrivate,
                  QFile::Permissions{})
            << "made 0700";
        break;
    case RuntimeCase::Nowhere:
        EXPECT_EQ(folder, QString());
        EXPECT_TRUE(lock.LockPath().isEmpty());
        EXPECT_TRUE(lock.SocketPath().isEmpty());
        return;
    }
    EXPECT_EQ(lock.LockPath(), QDir(folder).filePath(kName + QStringLiteral(".lock")));
    EXPECT_EQ(lock.SocketPath(), QDir(folder).filePath(kName + QStringLiteral(".socket")));
    EXPECT_TRUE(lock.Listening());
    EXPECT_FALSE(InstanceLock(kName).IsFirst());
}

INSTANTIATE_TEST_SUITE_P(Sessions, RuntimeFolderTest, testing::ValuesIn(kRuntimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

    // As a session without a runtime folder starts it (su, cron, some remote shells), from `folder`.
    void startWithoutRuntimeFolder(QProcess& program, const QString& home, const QString& folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder);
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

TEST_F(ProgramInstanceTest, WithoutRuntimeFolderACopyStartedElsewhereSeesTheFirst)
{
    QTemporaryDir home, here, there;
    startWithoutRuntimeFolder(first, home.path(), here.path());
    const QString socket =
        home.filePath(QStringLiteral(".cache/%1-%2/%1.socket")
                          .arg(QString::fromLatin1(window::kInstanceName), QHostInfo::localHostName()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, kPatienceMs)) << socket.toStdString();

    startWithoutRuntimeFolder(second, home.path(), there.path());
    ASSERT_TRUE(second.waitForFinished(kPatienceMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains(window::kAlreadyRunningText));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QDir(here.path()).isEmpty()) << "nothing in the folder it was started from";
}

TEST_F(ProgramInstanceTest, StartAfterACrashRuns)
{
    start(first);
    ASSERT_TRUE(owns(first));
    first.kill(); // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));

    start(second);
    EXPECT_TRUE(owns(second));
    EXPECT_EQ(second.state(), QProcess::Running);
}

} // namespace
