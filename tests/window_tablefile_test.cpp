// dat.fdf at the close: the whole grid written, failed saves asked about with the old file
// kept, a file found unreadable at start, and the words for why a save failed.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <QFileInfo>
#include <QMessageBox>

#include "app/files/tablefile.h"
#include "windowtest.h"

using namespace velmora::windowtest;

class WindowTableFileTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and before each data row, so a reply queued
    // but not used in one row does not answer a box in the next.
    void init() { answerer_.Clear(); }

    void saveAtCloseWritesTheWholeGrid_data() {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        // Three empty cells need two separators, so each of the five rows is "||" plus CR LF.
        QTest::newRow("no dat.fdf: five empty rows of three cells")
            << false << QByteArray() << QByteArray("||\r\n||\r\n||\r\n||\r\n||\r\n");
        // A file of zero length differs from no file: the grid becomes a single cell, which has no
        // separator to write, only the line end.
        QTest::newRow("an empty dat.fdf: one empty cell")
            << true << QByteArray() << QByteArray("\r\n");
        // Table(10) is a header and ten operators. The window has eight operator buttons, so rows
        // nine and ten have no button and must still reach the file.
        QTest::newRow("unchanged table, rows beyond eight included")
            << true << Table(10) << Table(10);
        // The last line has no line end in the input and gains one in the output.
        QTest::newRow("LF line ends become CR LF, an empty line goes")
            << true << QByteArray("h|a|\n\nx|y|\nlast|z|")
            << QByteArray("h|a|\r\nx|y|\r\nlast|z|\r\n");
        // The grid is three cells wide here, so the lone "x" is written as "x||", with two empty
        // cells added.
        QTest::newRow("short lines get their separators")
            << true << QByteArray("h|a|b\r\nx\r\n") << QByteArray("h|a|b\r\nx||\r\n");
    }
    // Nothing is edited, yet the close writes the file: a missing dat.fdf is created and an
    // irregular one comes out in the program's own form, all without a box.
    void saveAtCloseWritesTheWholeGrid() {
        QFETCH(bool, hasFile);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);

        // hasFile is needed because two rows have empty file bytes: nullopt means no dat.fdf at
        // all, while an empty array creates one of zero length.
        Window w(hasFile ? std::optional<QByteArray>(file) : std::nullopt);
        QVERIFY(w.Show());
        int prompts = 0;
        answerer_.onBox = [&](const velmora::MessageBoxSpec&) { ++prompts; };
        // No box is expected. Should one appear, this reply lets the close finish, and the prompts
        // count below reports the failure.
        answerer_.answers << QMessageBox::Discard;
        QVERIFY(w.form().close());
        QCOMPARE(ReadFile(w.TablePath()), saved);
        QCOMPARE(prompts, 0);
        QCOMPARE(answerer_.errors, QStringList());
    }

    // Table(2) has the header in row 0 and operators in rows 1 and 2. Button11 appends the typed
    // operator as row 3, then Button12 deletes the selected row 1, which leaves the header,
    // operator 2 and the new one, in that order.
    void saveAtCloseAfterEdits() {
        Window w(Table(2));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Type("LinkEd", QStringLiteral("http://new.example/"));
        w.Click("Button11");
        w.SelectRow(1);
        w.Click("Button12");
        QVERIFY(w.form().close());
        QCOMPARE(ReadFile(w.TablePath()),
                 QByteArray::fromStdString(
                     Cp(QStringLiteral("Кнопка|Адрес|\r\n") + Caption(2) + u'|' + Address(2) +
                        QStringLiteral("|\r\nНовый|http://new.example/|\r\n"))));
    }

    void failedSaveAsksAndKeepsTheOldFile_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("retry");
        QTest::newRow("close without saving") << true << false;
        QTest::newRow("retry once the folder is writable again") << true << true;
        // retry has no effect in this row, since no box appears to be answered; the file must stay
        // as it was.
        QTest::newRow("unchanged since read: closes without asking") << false << true;
    }
    // Makes the program folder unwritable so that the save at close fails, then either gives up or
    // repairs the folder from inside the box and retries. Only an edited table leads to a box; an
    // unchanged one closes silently.
    void failedSaveAsksAndKeepsTheOldFile() {
        QFETCH(bool, edit);
        QFETCH(bool, retry);

        Window w(Table(3));
        QVERIFY(w.Show());
        if (edit) {
            // Row 0 is the header, so row 2 is operator 2, the one missing from the expected file
            // after a successful retry.
            w.SelectRow(2);
            w.Click("Button12");
        } else {
            w.SelectRow(2);  // moving the cursor is no edit
        }

        // Mode 0755. QTemporaryDir makes its folder accessible to the owner alone, and the
        // unprivileged user used below could not even pass through it to the program folder.
        QVERIFY(QFile::setPermissions(w.Root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
        // Mode 0555. Creating, renaming or removing an entry needs write permission on the folder
        // itself, whatever the mode of dat.fdf.
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(w.ProgramPath(), readOnly));
        // Must follow the permission changes above: once the thread's file user is switched, it
        // may no longer change the mode of folders owned by someone else.
        UnprivilegedFiles unprivileged;
        // Tries to create a file for real, because the modes alone do not prove that the folder
        // refuses writes to this process.
        const QByteArray probe = QFile::encodeName(w.ProgramPath() + QStringLiteral("/probe"));
        const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY, 0644);
        if (!unprivileged.Active() || fd >= 0) {
            if (fd >= 0) ::close(fd);
            // The file user comes back first, as the mode change needs it; the folder is then made
            // writable so that the temporary directory can be removed.
            unprivileged.Restore();
            QFile::setPermissions(w.ProgramPath(), readOnly | QFileDevice::WriteOwner);
            QSKIP("cannot make the program folder unwritable for this process");
        }

        QStringList prompts;
        // Runs while the box is being answered, before its reply is taken, so for a retry the
        // folder is writable again by the time the save is repeated. Restore() comes before the
        // mode change for the same reason as above.
        answerer_.onBox = [&](const velmora::MessageBoxSpec& box) {
            prompts << box.text;
            if (retry) unprivileged.Restore();
            if (retry) QFile::setPermissions(w.ProgramPath(), readOnly | QFileDevice::WriteOwner);
            answerer_.answers << (retry ? QMessageBox::Retry : QMessageBox::Discard);
        };
        QVERIFY(w.form().close());
        // In the discard and unchanged rows the restrictions are still in force here. After a
        // retry this repeats harmlessly, since Restore() does nothing once inactive.
        unprivileged.Restore();
        QFile::setPermissions(w.ProgramPath(), readOnly | QFileDevice::WriteOwner);

        QCOMPARE(prompts.size(), edit ? 1 : 0);
        if (edit) {
            QCOMPARE(prompts[0], QStringLiteral("Не удалось сохранить таблицу операторов в файл "
                                                "«%1»: нет прав на запись.")
                                     .arg(w.TablePath()));
        }
        QByteArray expected = Table(3);
        // Only an edit followed by a successful retry reaches the disk. Table(3) then loses the
        // line of operator 2; in the other rows the file keeps all three operators.
        if (retry && edit)
            expected.replace(Cp(Caption(2) + u'|' + Address(2) + QStringLiteral("|\r\n")).c_str(),
                             "");
        QCOMPARE(ReadFile(w.TablePath()), expected);
        // The listing includes hidden files, so a temporary file left behind by the failed save
        // would show up here.
        QCOMPARE(OperatorTableFolder(w.ProgramPath()), QStringList{"dat.fdf"});
        QCOMPARE(answerer_.errors, QStringList());
    }

    // A dat.fdf that is there but cannot be read is named once after the window appears and
    // is replaced at close only when the table changed and the user agrees.
    void tableFoundUnreadableAtStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("replaced");

        // The same cause text is expected twice: in the notice at start and, after an edit, in the
        // question at close.
        const QString folder = QStringLiteral("это папка, а не файл");
        const QString unreadable = QStringLiteral("нет прав на чтение");
        QTest::newRow("folder, unchanged: no question")
            << "folder" << folder << false << false << false;
        QTest::newRow("folder, edited, not agreed") << "folder" << folder << true << false << false;
        // Opening a FIFO for reading blocks until a writer appears, so a program that simply
        // opened dat.fdf would hang at start.
        QTest::newRow("FIFO, edited, not agreed")
            << "fifo" << QStringLiteral("это именованный канал (FIFO), а не обычный файл") << true
            << false << false;
        // The link leads to a device whose data has no end; reading it to the end would not
        // finish.
        QTest::newRow("symlink to /dev/zero, edited, not agreed")
            << "devzero" << QStringLiteral("это устройство, а не обычный файл") << true << false
            << false;
        QTest::newRow("symlink loop, unchanged")
            << "loop" << QStringLiteral("символические ссылки на него замкнуты в круг") << false
            << false << false;
        QTest::newRow("no read permission, unchanged")
            << "unreadable" << unreadable << false << false << false;
        QTest::newRow("no read permission, edited, not agreed")
            << "unreadable" << unreadable << true << false << false;
        QTest::newRow("write-only file, edited, agreed: replaced")
            << "writeonly" << unreadable << true << true << true;
    }
    void tableFoundUnreadableAtStart() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QFETCH(bool, edit);
        QFETCH(bool, agree);
        QFETCH(bool, replaced);

        // The constructor already opens a form on the empty folder. That form is not shown, and
        // Open() below replaces it once the unusual dat.fdf is in place.
        Window w(std::nullopt);
        const QByteArray path = QFile::encodeName(w.TablePath());
        const bool regular = kind == "unreadable" || kind == "writeonly";
        if (kind == "folder") {
            // The inner folder makes dat.fdf a folder with contents, and its survival is checked
            // at the end.
            QVERIFY(QDir().mkpath(w.TablePath() + QStringLiteral("/inner")));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (kind == "devzero") {
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        } else if (kind == "loop") {
            // The relative target is resolved in the link's own folder, so dat.fdf points to
            // itself.
            QCOMPARE(::symlink("dat.fdf", path.constData()), 0);
        } else {
            w.WriteTable(Table(2));
            // Both folders must be passable for the unprivileged user; otherwise the file could
            // not be reached at all, and its own mode would not be what is tested.
            QCOMPARE(::chmod(QFile::encodeName(w.Root()).constData(), 0755), 0);
            QCOMPARE(::chmod(QFile::encodeName(w.ProgramPath()).constData(), 0755), 0);
            if (kind == "writeonly") {
                // 65534 is the user that UnprivilegedFiles switches to. Owning the folder and the
                // file lets it replace dat.fdf, while mode 0200 still denies it reading.
                QCOMPARE(::chown(QFile::encodeName(w.ProgramPath()).constData(), 65534, 65534), 0);
                QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            }
            QCOMPARE(::chmod(path.constData(), kind == "writeonly" ? 0200 : 0000), 0);
        }
        // Held by pointer so that the switch happens after the files are prepared, only for
        // regular files, and can be ended before the results are read. The other kinds are refused
        // for what they are, whoever asks.
        std::unique_ptr<UnprivilegedFiles> unprivileged;
        if (regular) {
            unprivileged = std::make_unique<UnprivilegedFiles>();
            if (!unprivileged->Active()) QSKIP("cannot read files as another user");
        }

        w.Open();  // returns at once: nothing that is not a regular file is opened
        QCOMPARE(answerer_.boxes.size(), 0);  // the notice waits for the window
        QVERIFY(w.form().TableUnread());
        // An unreadable regular file leaves one empty row, the other kinds the five rows of a
        // missing file. That single row is the "||" line at the head of the replaced file below.
        QCOMPARE(w.grid()->RowCount(), regular ? 1 : 5);
        QVERIFY(w.Show());
        QTRY_COMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(
            answerer_.boxes[0].text,
            QStringLiteral("Файл таблицы операторов «%1» есть, но прочитать его не удалось: %2.")
                .arg(w.TablePath(), cause));
        // Once: the window shown again says nothing more.
        w.form().hide();
        QVERIFY(w.Show());
        // Keeps the event loop running for a moment, so that a second notice posted by the
        // repeated showing would be counted.
        QTest::qWait(50);
        QCOMPARE(answerer_.boxes.size(), 1);

        if (edit) {
            w.Type("NameEd", QStringLiteral("Новый"));
            w.Type("LinkEd", QStringLiteral("http://new.example/"));
            w.Click("Button11");
        }
        // Queued only after the notice has been dealt with, so the reply goes to the question at
        // close.
        answerer_.answers << (agree ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(w.form().close());
        // Ends the restricted access before the checks, since files of mode 0000 or 0200 could not
        // be read back under it.
        unprivileged.reset();

        // Box 0 is the notice at start; box 1, present only after an edit, is the question at
        // close.
        QCOMPARE(answerer_.boxes.size(), edit ? 2 : 1);
        if (edit) {
            const velmora::MessageBoxSpec& question = answerer_.boxes[1];
            QVERIFY2(question.text.contains(QStringLiteral("«%1»").arg(w.TablePath())),
                     qPrintable(question.text));
            QVERIFY2(question.text.contains(cause), qPrintable(question.text));
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        struct stat st {};
        // lstat looks at the entry itself. stat would follow the links, reporting a device for
        // /dev/zero and failing on the loop.
        QCOMPARE(::lstat(path.constData(), &st), 0);
        if (kind == "folder") {
            QVERIFY(S_ISDIR(st.st_mode));
            QVERIFY(QFileInfo::exists(w.TablePath() + QStringLiteral("/inner")));
        } else if (kind == "fifo") {
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (kind == "devzero" || kind == "loop") {
            QVERIFY(S_ISLNK(st.st_mode));
            QCOMPARE(QFile::symLinkTarget(w.TablePath()),
                     kind == "loop" ? w.TablePath() : QStringLiteral("/dev/zero"));
        } else if (replaced) {
            QCOMPARE(ReadFile(w.TablePath()),
                     QByteArray("||\r\n") +
                         Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str());
        } else {
            QCOMPARE(ReadFile(w.TablePath()), Table(2));
        }
        QCOMPARE(answerer_.errors, QStringList());
    }

    // dat.fdf changed by another program while the window is open: a close with the table
    // unchanged since it was read leaves that file as it is, without a question.
    void aFileChangedElsewhereIsKeptAtAnUnchangedClose_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("rewritten in place, longer") << "rewrite";
        // Table(5) is longer than the Table(3) that was read, and the old modification time is put
        // back, so the size must be enough to notice the change.
        QTest::newRow("only its size") << "resize";
        // op1 becomes op9, which keeps the length, and the times are copied, so of size,
        // modification time and identity only the inode differs.
        QTest::newRow("replaced by a file of the same size and time") << "replace";
        QTest::newRow("only its modification time") << "touch";
        QTest::newRow("removed: not written again") << "remove";
        QTest::newRow("created where there was none") << "create";
    }
    void aFileChangedElsewhereIsKeptAtAnUnchangedClose() {
        QFETCH(QString, change);
        Window w(change == "create" ? std::nullopt : std::optional<QByteArray>(Table(3)));
        QVERIFY(w.Show());
        w.SelectRow(2);  // moving the cursor is no edit
        QVERIFY(ChangeTableElsewhere(w.TablePath(), change));
        // Taken after the outside change. For "remove" these are "<missing>" and inode 0, so the
        // same comparisons below also prove that the file was not created again.
        const QByteArray theirs = ReadFile(w.TablePath());
        const ino_t inode = Inode(w.TablePath());

        QVERIFY(w.form().close());
        QCOMPARE(ReadFile(w.TablePath()), theirs);
        // Catches a rewrite with identical bytes too, because a file saved by the program gets a
        // new inode.
        QCOMPARE(Inode(w.TablePath()), inode);
        QCOMPARE(answerer_.boxes.size(), 0);
        QCOMPARE(answerer_.errors, QStringList());
    }

    // Changed in the program and on disk: the close asks, naming the file; the default keeps
    // the other program's file.
    void bothChangedAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer");  // 0: the box's default
        QTest::newRow("default: the file stays") << "rewrite" << 0;
        QTest::newRow("not replaced") << "replace" << int(QMessageBox::No);
        QTest::newRow("replaced") << "rewrite" << int(QMessageBox::Yes);
        QTest::newRow("removed, written again") << "remove" << int(QMessageBox::Yes);
    }
    // An operator is added in the window and dat.fdf is changed outside, so either version would
    // be lost by choosing the other. The single question must be answered with Yes for the
    // program's table to win.
    void bothChangedAsksBeforeReplacing() {
        QFETCH(QString, change);
        QFETCH(int, answer);
        Window w(Table(3));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Type("LinkEd", QStringLiteral("http://new.example/"));
        w.Click("Button11");
        QVERIFY(ChangeTableElsewhere(w.TablePath(), change));
        const QByteArray theirs = ReadFile(w.TablePath());
        // With answer 0 nothing is queued, which leaves the box to its default button.
        if (answer != 0) answerer_.answers << QMessageBox::StandardButton(answer);

        QVERIFY(w.form().close());
        QCOMPARE(answerer_.boxes.size(), 1);
        const velmora::MessageBoxSpec& question = answerer_.boxes[0];
        QCOMPARE(question.icon, QMessageBox::Question);
        QCOMPARE(question.text,
                 QStringLiteral("Файл таблицы операторов «%1» изменился на диске после того, как "
                                "программа его прочитала или сохранила. Заменить его таблицей, "
                                "которая сейчас в программе?")
                     .arg(w.TablePath()));
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QCOMPARE(question.buttons.size(), size_t{2});
        QCOMPARE(question.buttons[0].second, QStringLiteral("Заменить файл"));
        QCOMPARE(question.buttons[1].second, QStringLiteral("Не заменять"));
        // Replacing does not merge: after "rewrite" the disk holds five operators, but Yes leaves
        // the program's three plus the new one. For "remove", Yes creates the file again.
        QCOMPARE(ReadFile(w.TablePath()),
                 answer == QMessageBox::Yes
                     ? Table(3) + Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str()
                     : theirs);
        QCOMPARE(answerer_.errors, QStringList());
    }

    void saveFailureCauses_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("remedy");

        QTest::newRow("no permission")
            << EACCES << QStringLiteral("нет прав на запись")
            << QStringLiteral(" (например, разрешив запись в файл и его папку)");
        QTest::newRow("not permitted")
            << EPERM << QStringLiteral("нет прав на запись")
            << QStringLiteral(" (например, разрешив запись в файл и его папку)");
        QTest::newRow("no space") << ENOSPC << QStringLiteral("на диске нет свободного места")
                                  << QStringLiteral(" (например, освободив место на диске)");
        // An exhausted quota gets the same words as a full disk, and the same remedy.
        QTest::newRow("quota") << EDQUOT << QStringLiteral("на диске нет свободного места")
                               << QStringLiteral(" (например, освободив место на диске)");
        QTest::newRow("file too large")
            << EFBIG << QStringLiteral("файл слишком велик")
            << QStringLiteral(" (например, сняв ограничение на размер файлов)");
        QTest::newRow("read-only file system")
            << EROFS << QStringLiteral("файловая система доступна только для чтения")
            << QStringLiteral(" (например, подключив диск для записи)");
        // This row and those after it have no remedy to suggest, which is expressed by an empty
        // string.
        QTest::newRow("symlink loop")
            << ELOOP << QStringLiteral("символические ссылки на него замкнуты в круг") << QString();
        QTest::newRow("a folder in its place")
            << EISDIR << QStringLiteral("на месте файла папка") << QString();
        QTest::newRow("I/O error") << EIO << QStringLiteral("ошибка ввода-вывода") << QString();
        // The expected text stops at the opening parenthesis because the system's own message
        // follows, and its wording is not fixed here.
        QTest::newRow("anything else names its number")
            << EXDEV << QStringLiteral("системная ошибка %1 (").arg(EXDEV) << QString();
    }
    void saveFailureCauses() {
        QFETCH(int, code);
        QFETCH(QString, cause);
        QFETCH(QString, remedy);
        const std::error_code error(code, std::generic_category());
        // Compares only the beginning, as the fallback cause goes on after its number; the remedy
        // below must match exactly. A remedy begins with a space because it is inserted into a
        // sentence, so an empty one leaves no gap.
        QVERIFY2(velmora::SaveFailureCause(error).startsWith(cause),
                 qPrintable(velmora::SaveFailureCause(error)));
        QCOMPARE(velmora::SaveFailureRemedy(error), remedy);
    }

    // A real "file too large": the save box names it and suggests its remedy.
    void saveBoxNamesTheCause() {
        Window w(Table(3));
        QVERIFY(w.Show());
        // The edit matters: a failed save of an unchanged table would close without a box.
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Click("Button11");

        {
            // Far below what the table needs: its header line alone takes 15 bytes, so the limit
            // is reached within the first operator's line.
            velmora::FileSizeLimit limit(16);
            QVERIFY(limit.active());
            // Lifted while the box is up, so the limit covers the failing save but not what is
            // written afterwards.
            answerer_.onBox = [&](const velmora::MessageBoxSpec&) { limit.Lift(); };
            answerer_.answers << QMessageBox::Discard;
            QVERIFY(w.form().close());
            // The lambda refers to limit, which is destroyed at the end of this block, so it must
            // not stay installed.
            answerer_.onBox = nullptr;
        }

        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer_.boxes[0].text,
                 QStringLiteral("Не удалось сохранить таблицу операторов в файл «%1»: файл "
                                "слишком велик.")
                     .arg(w.TablePath()));
        QCOMPARE(answerer_.boxes[0].informativeText,
                 QStringLiteral("Прежний файл остался без изменений. Повторите попытку "
                                "(например, сняв ограничение на размер файлов) или закройте "
                                "программу без сохранения: изменения таблицы будут потеряны."));
        QCOMPARE(answerer_.boxes[0].defaultButton, QMessageBox::Retry);
        // The save broke off partway, yet the old table is whole, and the folder listing shows
        // that no partial file remains beside it.
        QCOMPARE(ReadFile(w.TablePath()), Table(3));
        QCOMPARE(OperatorTableFolder(w.ProgramPath()), QStringList{"dat.fdf"});
    }

private:
    // A member rather than a local, so it outlives each test's Window and is still there for boxes
    // shown during a close.
    velmora::BoxAnswerer answerer_;
};

// The test object, and answerer_ with it, is created only after the QApplication exists; the
// result of the test run becomes the exit code.
int main(int argc, char** argv) { return RunMainWindowTest<WindowTableFileTest>(argc, argv); }

#include "window_tablefile_test.moc"
