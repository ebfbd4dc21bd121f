// The program's surroundings: the web engine's environment, termination signals reaching the
// event loop, and the single-instance lock.

#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include "platform/system/singleinstance.h"
#include "platform/system/terminationsignals.h"
#include "platform/system/webengineenv.h"

namespace velmora {
namespace {

// The engine reads its environment when QApplication starts, which QTEST_MAIN does first.
const bool kEnvironmentPrepared = (PrepareWebEngineEnvironment(), true);

}  // namespace

class SystemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void webEngineEnvironment_data();
    void webEngineEnvironment();

    void terminationSignalsReachTheEventLoop();

    void singleInstance();
    void singleInstanceTakesOverStaleLocks();
};

void SystemTest::initTestCase() {
    Q_UNUSED(kEnvironmentPrepared);
    // Set before main: PrepareWebEngineEnvironment ran at static initialisation.
    QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-background-networking"));
    QStandardPaths::setTestModeEnabled(true);
}

// --- Web engine environment ------------------------------------------------------------------

void SystemTest::webEngineEnvironment_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArrayList>("kept");
    QTest::newRow("unset") << QByteArray() << QByteArrayList();
    QTest::newRow("blank") << QByteArray("  ") << QByteArrayList();
    QTest::newRow("others kept") << QByteArray("--foo  --bar=1")
                                 << QByteArrayList{"--foo", "--bar=1"};
    QTest::newRow("ours not repeated")
        << QByteArray("--disable-background-networking --foo") << QByteArrayList{"--foo"};
    QTest::newRow("ours with a value") << QByteArray("--disable-component-update=1")
                                       << QByteArrayList{"--disable-component-update=1"};
    QTest::newRow("the user's language")
        << QByteArray("--lang=en-GB") << QByteArrayList{"--lang=en-GB"};
}

void SystemTest::webEngineEnvironment() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArrayList, kept);
    // The engine has read its environment at its start: later changes here are harmless.
    const QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (given.isNull()) {
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    } else {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
    }
    PrepareWebEngineEnvironment();
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    PrepareWebEngineEnvironment();
    const QByteArray again = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);

    const QByteArrayList list = flags.split(' ');
    for (const QByteArray& flag : kept) QCOMPARE(list.count(flag), 1);
    const bool root = ::geteuid() == 0;
    QByteArrayList ours = {"--disable-background-networking", "--disable-domain-reliability"};
    if (!kept.contains("--disable-component-update=1")) ours << "--disable-component-update";
    if (!kept.contains("--lang=en-GB")) ours << "--lang=ru";
    if (root) ours << "--disable-gpu";
    for (const QByteArray& flag : ours) QCOMPARE(list.count(flag), 1);
    QCOMPARE(list.size(), kept.size() + ours.size());
    QCOMPARE(list.count("--disable-gpu"), root ? 1 : 0);
    QCOMPARE(again, flags);
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    // The sandbox is off for root only; tests run as root.
    if (root) QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
}

// --- Termination signals ---------------------------------------------------------------------

// The handler only queues: a signal raised before the loop runs arrives there, in order; the
// previous handlers come back with the object, and a signal ignored at start stays ignored.
void SystemTest::terminationSignalsReachTheEventLoop() {
    QList<int> got;
    struct sigaction before {};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        TerminationSignals terminations;
        connect(&terminations, &TerminationSignals::received, this,
                [&](int signal) { got << signal; });
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGINT), 0);
        QCOMPARE(got, QList<int>());
        QTRY_COMPARE(got, (QList<int>{SIGHUP, SIGINT}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TerminationSignals{});
    }
    struct sigaction now {};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &now), 0);
    QVERIFY(now.sa_handler == before.sa_handler);

    got.clear();
    ::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals terminations;
        connect(&terminations, &TerminationSignals::received, this,
                [&](int signal) { got << signal; });
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(got, QList<int>{SIGTERM});
    }
    QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}

// --- Single instance -------------------------------------------------------------------------

void SystemTest::singleInstance() {
    QTemporaryDir dir;
    auto first = std::make_unique<SingleInstance>(QStringLiteral("velmora"), dir.path());
    QVERIFY(first->TryLock());
    QVERIFY(first->TryLock());
    QCOMPARE(first->LockFilePath(), dir.filePath(QStringLiteral("velmora.lock")));
    QVERIFY(QFile::exists(first->LockFilePath()));

    SingleInstance second(QStringLiteral("velmora"), dir.path());
    QVERIFY(!second.TryLock());
    QVERIFY(!second.Locked());
    first.reset();
    QVERIFY(second.TryLock());
}

void SystemTest::singleInstanceTakesOverStaleLocks() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.lock"));
    // Left by a crashed run: a process that no longer exists.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("2147483646\nvelmora\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
    }
    {
        SingleInstance instance(QStringLiteral("velmora"), dir.path());
        QVERIFY(instance.TryLock());
    }
    QVERIFY(!QFile::exists(path));

    // Garbled by a crash while it was written, and old.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
    }
    SingleInstance instance(QStringLiteral("velmora"), dir.path());
    QVERIFY(instance.TryLock());
}

}  // namespace velmora

QTEST_MAIN(velmora::SystemTest)
#include "system_test.moc"
