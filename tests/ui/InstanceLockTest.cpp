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
    QTemporaryDir runtime_;
};

TEST_F(InstanceLockTest, SecondCopyIsNotFirstAndRaisesTheFirstWindow)
{
    InstanceLock first(kName, runtime_.path());
    QWidget window;
    first.RaiseWhenAsked(window);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    ASSERT_TRUE(first.IsFirst());

    InstanceLock second(kName, runtime_.path());
    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(second.AskFirstToShow(kPatienceMs));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, kPatienceMs));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(InstanceLockTest, TheLockGoesWithTheFirstCopy)
{
    auto first = std::make_unique<InstanceLock>(kName, runtime_.path());
    ASSERT_TRUE(first->IsFirst());
    first.reset();

    InstanceLock next(kName, runtime_.path());
    EXPECT_TRUE(next.IsFirst());
    InstanceLock later(kName, runtime_.path());
    EXPECT_TRUE(later.AskFirstToShow(kPatienceMs)) << "the new first copy listens";
}

TEST_F(InstanceLockTest, OtherNamesAndDirectoriesDoNotCollide)
{
    QTemporaryDir otherUser;
    InstanceLock first(kName, runtime_.path());
    EXPECT_TRUE(InstanceLock(kName + QStringLiteral("-other"), runtime_.path()).IsFirst());
    EXPECT_TRUE(InstanceLock(kName, otherUser.path()).IsFirst());
}

TEST_F(InstanceLockTest, WithoutAnyPlaceForTheLockTheProgramStillRuns)
{
    InstanceLock nowhere(kName, runtime_.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(nowhere.IsFirst());
    EXPECT_TRUE(nowhere.LockPath().isEmpty()) << "no lock in the current folder";
    EXPECT_TRUE(nowhere.SocketPath().isEmpty()) << "no socket under a shared temporary name";
}

// A socket path longer than a local socket's address can hold: the lock is held, so the copy
// stays the only one, but it knows no later copy can reach it.
TEST_F(InstanceLockTest, FirstCopyKnowsWhetherItListens)
{
    QString deep = runtime_.path();
    while (deep.size() < 120)
        deep += QStringLiteral("/a-folder-name-of-some-length");
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    InstanceLock unreachable(kName, deep);
    EXPECT_TRUE(unreachable.IsFirst());
    EXPECT_FALSE(unreachable.Listening());
    EXPECT_FALSE(InstanceLock(kName, deep).IsFirst());

    InstanceLock first(kName, runtime_.path());
    EXPECT_TRUE(first.Listening());
}

constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Where the lock goes for each state of the runtime folder the session gives (or does not).
struct RuntimeCase {
    const char* Name;
    std::optional<QString> Runtime; // XDG_RUNTIME_DIR: none, or a folder below the test's
    QFile::Permissions Mode;        // of that folder
    bool OwnedByAnother;            // that folder belongs to another user
    bool FallbackTaken;             // another user made the fallback folder first
    enum { kRuntime, kFallback, kNowhere } Expected;
};

void PrintTo(const RuntimeCase& c, std::ostream* os)
{
    *os << c.Name;
}

const QFile::Permissions kOpen = kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

const RuntimeCase kRuntimeCases[] = {
    {"Private", QStringLiteral("run"), kPrivate, false, false, RuntimeCase::kRuntime},
    {"ReadableByOthers", QStringLiteral("run"), kOpen, false, false, RuntimeCase::kRuntime},
    {"Unset", std::nullopt, kPrivate, false, false, RuntimeCase::kFallback},
    {"NotAbsolute", QStringLiteral("relative"), kPrivate, false, false, RuntimeCase::kFallback},
    {"Missing", QStringLiteral("missing"), kPrivate, false, false, RuntimeCase::kFallback},
    {"OwnedByAnother", QStringLiteral("run"), kPrivate, true, false, RuntimeCase::kFallback},
    {"GroupWritable", QStringLiteral("run"), kPrivate | QFile::WriteGroup, false, false, RuntimeCase::kFallback},
    {"WorldWritable", QStringLiteral("run"), kOpen | QFile::WriteGroup | QFile::WriteOther, false, false,
     RuntimeCase::kFallback},
    {"SymbolicLink", QStringLiteral("link"), kPrivate, false, false, RuntimeCase::kFallback},
    {"UnsetAndFallbackTaken", std::nullopt, kPrivate, false, true, RuntimeCase::kNowhere},
    {"OpenAndFallbackTaken", QStringLiteral("run"), kOpen | QFile::WriteOther, false, true, RuntimeCase::kNowhere},
};

class RuntimeFolderTest : public testing::TestWithParam<RuntimeCase> {
protected:
    void SetUp() override
    {
        for (const char* variable : kVariables)
            saved_.push_back(qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
        qputenv("HOME", home_.path().toLocal8Bit());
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
    static bool GiveAway(const QString& path)
    {
        return ::chown(QFile::encodeName(path).constData(), ::geteuid() + 1, ::getegid() + 1) == 0;
    }

    QString Fallback() const
    {
        return home_.filePath(QStringLiteral(".cache/%1-%2").arg(kName, QHostInfo::localHostName()));
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<QByteArray>> saved_;
    const QString startedIn_ = QDir::currentPath();
    QTemporaryDir home_;
    QTemporaryDir sessions_;
};

TEST_P(RuntimeFolderTest, LockStandsOnlyWhereOnlyTheUserCanWrite)
{
    const RuntimeCase& c = GetParam();
    const QString run = sessions_.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkdir(run, c.Mode));
    ASSERT_TRUE(QFile::setPermissions(run, c.Mode)); // whatever the umask
    ASSERT_TRUE(QFile::link(run, sessions_.filePath(QStringLiteral("link"))));
    if (c.OwnedByAnother && !GiveAway(run))
        GTEST_SKIP() << "only root can give a folder to another user";
    if (c.FallbackTaken) {
        ASSERT_TRUE(QDir().mkpath(Fallback()));
        if (!GiveAway(Fallback()))
            GTEST_SKIP() << "only root can give a folder to another user";
    }
    if (!c.Runtime)
        qunsetenv("XDG_RUNTIME_DIR");
    else if (*c.Runtime == QStringLiteral("relative") && QDir::setCurrent(sessions_.path()))
        qputenv("XDG_RUNTIME_DIR", "run"); // names the private folder, from where the program stands
    else
        qputenv("XDG_RUNTIME_DIR", sessions_.filePath(*c.Runtime).toLocal8Bit());

    const QString folder = UserRuntimeFolder(kName);
    InstanceLock lock(kName);
    EXPECT_TRUE(lock.IsFirst());
    switch (c.Expected) {
    case RuntimeCase::kRuntime: EXPECT_EQ(folder, run); break;
    case RuntimeCase::kFallback:
        EXPECT_EQ(folder, Fallback());
        EXPECT_EQ(QFileInfo(folder).permissions() & (kOpen | QFile::WriteGroup | QFile::WriteOther) & ~kPrivate,
                  QFile::Permissions{})
            << "made 0700";
        break;
    case RuntimeCase::kNowhere:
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
                         [](const auto& info) { return std::string(info.param.Name); });

// The installed program itself, started twice for one user.
class ProgramInstanceTest : public InstanceLockTest {
protected:
    void Start(QProcess& program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KV4810_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(kPatienceMs));
    }

    // As a session without a runtime folder starts it (su, cron, some remote shells), from `folder`.
    void StartWithoutRuntimeFolder(QProcess& program, const QString& home, const QString& folder)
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
    bool Owns(const QProcess& program)
    {
        const QString lockPath = runtime_.filePath(QStringLiteral("%1.lock").arg(window::kInstanceName));
        const QString socketPath = runtime_.filePath(QStringLiteral("%1.socket").arg(window::kInstanceName));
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
        for (QProcess* program : {&first_, &second_}) {
            program->kill();
            program->waitForFinished(kPatienceMs);
        }
    }

    QProcess first_, second_;
};

TEST_F(ProgramInstanceTest, SecondStartSaysSoAndLeavesTheFirstRunning)
{
    Start(first_);
    ASSERT_TRUE(Owns(first_));

    Start(second_);
    ASSERT_TRUE(second_.waitForFinished(kPatienceMs));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_TRUE(second_.readAllStandardError().contains(window::kAlreadyRunningText));
    EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(ProgramInstanceTest, WithoutRuntimeFolderACopyStartedElsewhereSeesTheFirst)
{
    QTemporaryDir home, here, there;
    StartWithoutRuntimeFolder(first_, home.path(), here.path());
    const QString socket =
        home.filePath(QStringLiteral(".cache/%1-%2/%1.socket")
                          .arg(QString::fromLatin1(window::kInstanceName), QHostInfo::localHostName()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, kPatienceMs)) << socket.toStdString();

    StartWithoutRuntimeFolder(second_, home.path(), there.path());
    ASSERT_TRUE(second_.waitForFinished(kPatienceMs));
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_TRUE(second_.readAllStandardError().contains(window::kAlreadyRunningText));
    EXPECT_EQ(first_.state(), QProcess::Running);
    EXPECT_TRUE(QDir(here.path()).isEmpty()) << "nothing in the folder it was started from";
}

TEST_F(ProgramInstanceTest, StartAfterACrashRuns)
{
    Start(first_);
    ASSERT_TRUE(Owns(first_));
    first_.kill(); // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(first_.waitForFinished(kPatienceMs));

    Start(second_);
    EXPECT_TRUE(Owns(second_));
    EXPECT_EQ(second_.state(), QProcess::Running);
}

} // namespace
