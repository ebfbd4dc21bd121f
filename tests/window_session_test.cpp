// The window's end other than its close button: the session's save before logout and the
// terminating signals.

#include <sys/stat.h>

#include <csignal>

#include <QMessageBox>
#include <QTimer>

#include "platform/system/terminationsignals.h"
#include "windowtest.h"

using namespace velmora::windowtest;

class WindowSessionTest : public QObject {
    Q_OBJECT

private slots:
    void init() { answerer_.Clear(); }

    // The session's request to save before logout writes the table and leaves the window open;
    // an unread dat.fdf is left to the question at close.
    void sessionCommitSavesWithoutClosing_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("table read") << false;
        QTest::newRow("a FIFO stays a FIFO") << true;
    }
    void sessionCommitSavesWithoutClosing() {
        QFETCH(bool, fifo);
        Window w(fifo ? std::nullopt : std::optional<QByteArray>(Table(1)));
        const QByteArray path = QFile::encodeName(w.TablePath());
        if (fifo) {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
            w.Open();
        }
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Type("LinkEd", QStringLiteral("http://new.example/"));
        w.Click("Button11");
        EmitCommitDataRequest();
        QVERIFY(w.form().isVisible());
        struct stat st {};
        QCOMPARE(::lstat(path.constData(), &st), 0);
        if (fifo) {
            QVERIFY(S_ISFIFO(st.st_mode));
        } else {
            QCOMPARE(ReadFile(w.TablePath()),
                     Table(1) + Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str());
        }
    }

    // A save before logout that fails is reported as at the close: the box names the cause and
    // offers a retry, the old file stays, the window stays open; unchanged, nothing is asked.
    void sessionCommitReportsAFailedSave_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer");
        QTest::newRow("changed, given up") << true << int(QMessageBox::Discard);
        QTest::newRow("changed, retried once there is room") << true << int(QMessageBox::Retry);
        QTest::newRow("unchanged: nothing to lose, nothing asked") << false << 0;
    }
    void sessionCommitReportsAFailedSave() {
        QFETCH(bool, edit);
        QFETCH(int, answer);
        Window w(Table(1));
        QVERIFY(w.Show());
        if (edit) {
            w.Type("NameEd", QStringLiteral("Новый"));
            w.Type("LinkEd", QStringLiteral("http://new.example/"));
            w.Click("Button11");
        }
        {
            velmora::FileSizeLimit limit(16);
            QVERIFY(limit.active());
            answerer_.onBox = [&](const velmora::MessageBoxSpec&) {
                limit.Lift();
                answerer_.answers << QMessageBox::StandardButton(answer);
            };
            EmitCommitDataRequest();
            answerer_.onBox = nullptr;
        }
        QVERIFY(w.form().isVisible());
        QCOMPARE(answerer_.boxes.size(), edit ? 1 : 0);
        if (edit) {
            QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Critical);
            QCOMPARE(answerer_.boxes[0].text,
                     QStringLiteral("Не удалось сохранить таблицу операторов в файл «%1»: файл "
                                    "слишком велик.")
                         .arg(w.TablePath()));
            QCOMPARE(answerer_.boxes[0].defaultButton, QMessageBox::Retry);
        }
        const QByteArray added =
            QByteArray::fromStdString(Cp(QStringLiteral("Новый|http://new.example/|\r\n")));
        QCOMPARE(ReadFile(w.TablePath()),
                 answer == QMessageBox::Retry ? Table(1) + added : Table(1));
        QCOMPARE(OperatorTableFolder(w.ProgramPath()), QStringList{"dat.fdf"});
        QCOMPARE(answerer_.errors, QStringList());
    }

    // A file changed elsewhere is never replaced by the save before logout, whatever changed
    // in the program; the question, if any, comes at the close. A save renews what the program
    // knows of the file: a later change elsewhere is kept at an unchanged close.
    void sessionCommitLeavesAFileChangedElsewhere() {
        Window w(Table(1));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Type("LinkEd", QStringLiteral("http://new.example/"));
        w.Click("Button11");
        QVERIFY(ChangeTableElsewhere(w.TablePath(), QStringLiteral("rewrite")));
        const ino_t inode = Inode(w.TablePath());
        EmitCommitDataRequest();
        QVERIFY(w.form().isVisible());
        QCOMPARE(answerer_.boxes.size(), 0);
        QCOMPARE(ReadFile(w.TablePath()), Table(5));
        QCOMPARE(Inode(w.TablePath()), inode);

        answerer_.answers << QMessageBox::Yes;
        QVERIFY(w.form().close());
        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].defaultButton, QMessageBox::No);
        QCOMPARE(ReadFile(w.TablePath()),
                 Table(1) + Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str());
    }
    void aSaveBeforeLogoutRenewsWhatIsKnownOfTheFile() {
        Window w(Table(1));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Click("Button11");
        EmitCommitDataRequest();
        QCOMPARE(ReadFile(w.TablePath()), Table(1) + Cp(QStringLiteral("Новый||\r\n")).c_str());
        QVERIFY(ChangeTableElsewhere(w.TablePath(), QStringLiteral("rewrite")));
        QVERIFY(w.form().close());
        QCOMPARE(ReadFile(w.TablePath()), Table(5));
        QCOMPARE(answerer_.boxes.size(), 0);
        QCOMPARE(answerer_.errors, QStringList());
    }

    // A terminating signal closes the window as its close button would, also from inside a
    // modal box, and a repeated one does not answer the save-failure box.
    void terminationSignalClosesOverTheAboutBox() {
        Window w(Table(1));
        QVERIFY(w.Show());
        velmora::CloseOnTerminationSignals(&w.form());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Type("LinkEd", QStringLiteral("http://new.example/"));
        w.Click("Button11");
        QTimer::singleShot(200, [] { ::kill(::getpid(), SIGTERM); });
        w.Click("Button9");  // returns once the signal has closed the box
        QVERIFY(!w.form().isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(ReadFile(w.TablePath()),
                 Table(1) + Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str());
    }

    void repeatedSignalLeavesTheSaveBoxToTheUser() {
        Window w(Table(1));
        QVERIFY(w.Show());
        velmora::CloseOnTerminationSignals(&w.form());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Click("Button11");
        // The folder goes away: every save fails.
        QVERIFY(QDir().rename(w.ProgramPath(), w.ProgramPath() + QStringLiteral(".gone")));
        QStringList prompts;
        bool stillOpen = false;
        answerer_.onBox = [&](const velmora::MessageBoxSpec& content) {
            // The file went with its folder, a change on disk: the user agrees to replace it.
            if (content.icon == QMessageBox::Question) {
                answerer_.answers << QMessageBox::Yes;
                return;
            }
            const QString& text = content.text;
            prompts << text;
            // A real modal box, as the user would have it: the signals arrive while it waits.
            QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Discard);
            QTimer::singleShot(50, [] {
                ::kill(::getpid(), SIGINT);
                ::kill(::getpid(), SIGHUP);
            });
            QTimer::singleShot(300, &box, [&] {
                stillOpen = box.isVisible();
                box.done(QMessageBox::Discard);
            });
            box.exec();
            answerer_.answers << QMessageBox::Discard;
        };
        ::kill(::getpid(), SIGTERM);
        QTRY_VERIFY(!w.form().isVisible());
        QVERIFY(stillOpen);
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].contains(QStringLiteral("папка файла не найдена")),
                 qPrintable(prompts[0]));
    }

private:
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return RunMainWindowTest<WindowSessionTest>(argc, argv); }

#include "window_session_test.moc"
