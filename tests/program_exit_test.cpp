// The program itself, started as a user starts it (a copy of the built program in a folder of its
// own, a home folder of its own, the test's display): a terminating signal while a start notice
// is open ends the process, with no further notice, and leaves the single-instance lock free for
// the next start.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "testsupport.h"
#include "xwindows.h"

namespace velmora {

class ProgramExitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signalDuringAStartNoticeEndsTheProgram_data();
    void signalDuringAStartNoticeEndsTheProgram();

private:
    QTemporaryDir dir_;
    QString program_;
    QProcessEnvironment environment_;
};

void ProgramExitTest::initTestCase() {
    QVERIFY(dir_.isValid());
    const QString built = QStringLiteral(VELMORA_PROGRAM_DIR);
    const QString folder = dir_.filePath(QStringLiteral("program"));
    QVERIFY(CopyFolder(built + QStringLiteral("/html"), folder + QStringLiteral("/html")));
    QVERIFY(CopyFolder(built + QStringLiteral("/js"), folder + QStringLiteral("/js")));
    program_ = folder + QStringLiteral("/velmora");
    QVERIFY(QFile::copy(built + QStringLiteral("/velmora"), program_));
    QVERIFY(
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Two start notices: one refused row in each of the personal files.
    QVERIFY(WriteCp1251File(folder + QStringLiteral("/dat.fdf"),
                            QStringLiteral("Кнопка|Адрес|\r\nМаркер|http://127.0.0.1:9/|\r\n")));
    QVERIFY(WriteCp1251File(folder + QStringLiteral("/contacts.fdf"),
                            QStringLiteral("Имя|Номер|Заметка|\r\nСломанный|12||\r\n")));
    QVERIFY(WriteCp1251File(folder + QStringLiteral("/texts.fdf"),
                            QStringLiteral("Вид|Текст|\r\nНепонятный|x|\r\n")));

    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString runtime = dir_.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "QT_QPA_PLATFORM"}) {
        environment_.remove(QString::fromLatin1(name));
    }
    environment_.insert(QStringLiteral("HOME"), home);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}

void ProgramExitTest::signalDuringAStartNoticeEndsTheProgram_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void ProgramExitTest::signalDuringAStartNoticeEndsTheProgram() {
    QFETCH(int, signal);
    const QString contacts = QFileInfo(program_).dir().filePath(QStringLiteral("contacts.fdf"));
    QFile before(contacts);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray kept = before.readAll();
    // The second start finds the lock free: it shows its window and its first notice again
    // instead of saying that the program runs.
    for (int start = 1; start <= 2; ++start) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program_, {});
        QVERIFY(process.waitForStarted());
        // The window and the first notice over it.
        QTRY_VERIFY_WITH_TIMEOUT(
            ShownWindowsOf(process.processId()) == 2 || process.state() == QProcess::NotRunning,
            90000);
        QVERIFY2(process.state() == QProcess::Running, qPrintable(QString::number(start)));
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        QVERIFY2(process.waitForFinished(30000),
                 qPrintable(QStringLiteral("start %1: still running, %2 window(s) shown")
                                .arg(start)
                                .arg(ShownWindowsOf(process.processId()))));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
    // The file it could not read whole is left as it was.
    QFile after(contacts);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), kept);
}

}  // namespace velmora

QTEST_MAIN(velmora::ProgramExitTest)
#include "program_exit_test.moc"
