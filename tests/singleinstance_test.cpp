// The single-instance lock tells the truth: "already running" only when another copy holds the
// lock; a lock that cannot be made (a read-only, full or unmakeable data folder) is reported
// with its folder and cause. Permissions are tried as a normal user: run as root, the lock is
// taken in a child process that has become nobody.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/system/singleinstance.h"
#include "testsupport.h"

namespace velmora {
namespace {

constexpr uid_t kNobody = 65534;

struct Outcome {
    bool locked = false;
    bool heldElsewhere = false;
    int error = 0;
};

Outcome Lock(const QString& directory) {
    SingleInstance instance(QStringLiteral("velmora"), directory);
    Outcome outcome;
    outcome.locked = instance.TryLock();
    outcome.heldElsewhere = instance.HeldElsewhere();
    outcome.error = instance.Failure().value();
    return outcome;
}

// Lock(directory) as a user without root's right to write anywhere.
Outcome LockAsNormalUser(const QString& directory) {
    if (::geteuid() != 0) return Lock(directory);
    int fds[2];
    if (::pipe(fds) != 0) return Outcome{false, false, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const Outcome outcome = Lock(directory);
        const bool written = ::write(fds[1], &outcome, sizeof outcome) == sizeof outcome;
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    Outcome outcome{false, false, -1};
    if (child < 0 || ::read(fds[0], &outcome, sizeof outcome) != sizeof outcome) {
        outcome = Outcome{false, false, -1};
    }
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return outcome;
}

// A folder anybody may enter and nobody but its owner may write (root's, when run as root).
bool MakeReadOnly(const QString& folder) {
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther);
}

bool MakeWritable(const QString& folder) {
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void heldByAnotherCopy();
    void cannotBeMade_data();
    void cannotBeMade();
    void noRoomForTheLock();
    void noticeNamesFolderAndCause();
};

void SingleInstanceTest::heldByAnotherCopy() {
    QTemporaryDir dir;
    SingleInstance first(QStringLiteral("velmora"), dir.path());
    QVERIFY(first.TryLock());
    SingleInstance second(QStringLiteral("velmora"), dir.path());
    QVERIFY(!second.TryLock());
    QVERIFY(second.HeldElsewhere());
    QCOMPARE(second.Failure(), std::error_code());
}

void SingleInstanceTest::cannotBeMade_data() {
    QTest::addColumn<QString>("layout");  // what stands where the lock's folder should be
    QTest::addColumn<int>("error");
    QTest::newRow("read-only folder") << "read-only" << EACCES;
    QTest::newRow("missing, in a read-only folder") << "missing in read-only" << EACCES;
    QTest::newRow("a file in the folder's place") << "file" << ENOTDIR;
    // A crashed run's lock in a folder that no longer takes files: nobody runs, so the
    // program must not say that it does.
    QTest::newRow("dead owner's lock, read-only folder") << "stale in read-only" << EACCES;
}

void SingleInstanceTest::cannotBeMade() {
    QFETCH(QString, layout);
    QFETCH(int, error);
    QTemporaryDir root;
    QVERIFY(MakeWritable(root.path()));  // enterable for the normal user
    QString folder = root.filePath("velmora");
    if (layout == "file") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        folder += QStringLiteral("/data");
    } else if (layout == "missing in read-only") {
        QVERIFY(QDir().mkdir(root.filePath("data")));
        QVERIFY(MakeReadOnly(root.filePath("data")));
        folder = root.filePath("data/velmora");
    } else {
        QVERIFY(QDir().mkdir(folder));
        if (layout == "stale in read-only") {
            QFile lock(folder + QStringLiteral("/velmora.lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("2147483646\nvelmora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        QVERIFY(MakeReadOnly(folder));
    }

    const Outcome outcome = LockAsNormalUser(folder);
    QCOMPARE(outcome.locked, false);
    QCOMPARE(outcome.heldElsewhere, false);
    // Either word for a file in the way: it depends on where the folder's making stops.
    if (error == ENOTDIR && outcome.error == EEXIST) error = EEXIST;
    QCOMPARE(outcome.error, error);
    MakeWritable(root.filePath("data"));
    MakeWritable(root.filePath("velmora"));
}

void SingleInstanceTest::noRoomForTheLock() {
    // The name goes in, its bytes do not: what a full disk does to the lock file.
    QTemporaryDir dir;
    SingleInstance instance(QStringLiteral("velmora"), dir.path());
    FileSizeLimit limit(0);
    QVERIFY(limit.active());
    QVERIFY(!instance.TryLock());
    limit.Lift();
    QVERIFY(!instance.HeldElsewhere());
    QCOMPARE(instance.Failure(), std::make_error_code(std::errc::file_too_large));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Room again: the lock is made.
    QVERIFY(instance.TryLock());
}

void SingleInstanceTest::noticeNamesFolderAndCause() {
    const MessageBoxSpec notice =
        SingleInstance::UnavailableNotice(QStringLiteral("/home/u/.local/share/Velmora"),
                                          std::make_error_code(std::errc::read_only_file_system));
    QCOMPARE(notice.text,
             QStringLiteral("Не удалось создать файл блокировки в папке "
                            "«/home/u/.local/share/Velmora»: файловая система доступна только для "
                            "чтения."));
    QVERIFY(notice.informativeText.contains(QStringLiteral("ещё раз")));
    QVERIFY(!notice.text.contains(QStringLiteral("уже запущена")));
    QCOMPARE(SingleInstance::FailureCause(std::make_error_code(std::errc::permission_denied)),
             QStringLiteral("нет прав на запись в папку"));
    QCOMPARE(SingleInstance::FailureCause(std::make_error_code(std::errc::no_space_on_device)),
             QStringLiteral("на диске нет свободного места"));
}

}  // namespace velmora

QTEST_GUILESS_MAIN(velmora::SingleInstanceTest)
#include "singleinstance_test.moc"
