// The "Контакты" page through its real widgets: contacts typed into the boxes go through the
// book into contacts.fdf (mode 0600) and come back at the next start, shown in the
// international format; what the book refuses is refused in a box with the book's words and
// nothing changes; the search says how many it found; a header click sorts; import from a
// vCard file sums up what came in, export writes vCard 3.0; contacts.fdf follows the table
// file's rules (a file with rows the book refuses is not replaced without consent); the
// templates keep their order.

#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <cstdio>

#include "app/contactspage/contactsdocument.h"
#include "app/contactspage/contactspage.h"
#include "app/contactspage/undonotice.h"
#include "app/files/autosave.h"
#include "contacts/contactbook.h"
#include "windowtest.h"

using namespace velmora::windowtest;

namespace {

// Gives the permission bits of a file, or 0 if it cannot be examined, so a missing file fails a
// comparison with 0600 instead of passing it.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    // The mask removes the file type that stat puts into the same number: a regular file's 0100600
    // becomes 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Expected file contents as the bytes that lie on disk, to be compared with what ReadFile returns.
QByteArray Cp1251(const QString& text) { return QByteArray::fromStdString(Cp(text)); }

// The test program started again as the child of killedASecondAfterAnEditKeepsIt: it opens the
// window on this program folder, adds a contact and a template, says "added" and runs on.
constexpr char kChildFolder[] = "VELMORA_TEST_KILLED_CHILD_FOLDER";

// Returns 2 if the window does not come up. Otherwise it stays in the event loop until the parent
// kills it, so nothing that runs on closing can save the edits for it.
int RunKilledChild(int argc, char** argv, const QString& folder) {
    // This path does not go through the usual test main, so the engine's environment is prepared
    // here, before the QApplication.
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QStandardPaths::setTestModeEnabled(true);
    // The profile lies beside the program folder, not in it, so the engine's files do not mix with
    // those under test.
    velmora::WebView::SetProfileStoragePath(folder + QStringLiteral("/../profile"));
    RecordingBrowser browser;
    TMainForm form(std::filesystem::path(folder.toStdString()), &browser);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 2;
    form.findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(2);
    // Types character by character through key events, as TypeInto of the test class does; that
    // one needs a Window, which the child does not have.
    const auto type = [&form](const char* name, const QString& text) {
        auto* box = form.findChild<QLineEdit*>(QString::fromLatin1(name));
        box->setFocus();
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    };
    type("ContactNameEd", QStringLiteral("Мама"));
    type("ContactNumberEd", QStringLiteral("89031112233"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ContactAddBtn")),
                      Qt::LeftButton);
    form.findChild<QPlainTextEdit*>(QStringLiteral("TemplateEd"))
        ->setPlainText(QStringLiteral("Перезвоню"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("TemplateAddBtn")),
                      Qt::LeftButton);
    // The signal to the parent that both edits are made. It is flushed at once, since output to a
    // pipe is buffered and the kill would discard it.
    std::fputs("added\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

}  // namespace

// Each test starts with a Window, which holds a program folder and a form running on it. To begin
// from a prepared file, a test writes the file and calls Open, which starts the form afresh on
// that folder; closing the form and opening it again plays the next start of the program. Boxes do
// not stop a test: answerer_ records them and gives the prepared answers.
class WindowContactsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so boxes and answers left from one do not count in
    // the next.
    void init() { answerer_.Clear(); }

    void contactsRoundTripThroughTheFile() {
        Window w(Table(1));
        QVERIFY(w.Show());
        // Watches the source model through all the edits below and fails the test if its signals
        // and its rows disagree.
        QAbstractItemModelTester tester(Model(w),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A leading 8 is the domestic form of +7: the number is stored as +79161234567 and shown
        // as +7 916 123-45-67.
        AddContact(w, QStringLiteral("Иван Петров"), QStringLiteral("8 (916) 123-45-67"),
                   QStringLiteral("мобильный"));
        AddContact(w, QStringLiteral("Анна"), QStringLiteral("+44 20 7946 0958"), QString());
        AddContact(w, QStringLiteral("Дача"), QStringLiteral("84967654321"), QString());
        QCOMPARE(answerer_.boxes.size(), 0);
        // With no sorting chosen, the contacts stand in the order they were added.
        QCOMPARE(Shown(w), (QStringList{"Иван Петров|+7 916 123-45-67|мобильный",
                                        "Анна|+44 20 7946 0958|", "Дача|+7 496 765-43-21|"}));

        // A double click puts the contact into the boxes; "Изменить" changes it.
        auto* grid = w.Get<QTableView>("ContactsGrid");
        const QModelIndex anna = grid->model()->index(1, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(anna).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(anna).center());
        // The box gets the number in its displayed form. It is left as it is, so the change below
        // sends the contact's own number back and must not be refused as a duplicate.
        QCOMPARE(w.Get<QLineEdit>("ContactNumberEd")->text(), QStringLiteral("+44 20 7946 0958"));
        TypeInto(w, "ContactNoteEd", QStringLiteral("Лондон"));
        QTest::mouseClick(w.Button("ContactChangeBtn"), Qt::LeftButton);
        // The Delete key takes the selected contact away.
        const QModelIndex dacha = grid->model()->index(2, 0);
        // The click moves the selection away from the contact just changed, so the key takes the
        // last row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(dacha).center());
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(Shown(w), (QStringList{"Иван Петров|+7 916 123-45-67|мобильный",
                                        "Анна|+44 20 7946 0958|Лондон"}));

        // Closing writes what is still unsaved, so the file can be read right after it.
        QVERIFY(w.form().close());
        const QString file = w.ProgramPath() + QStringLiteral("/contacts.fdf");
        // A header row, then one row for each contact. A separator follows the last cell too, and
        // the number is stored without blanks or hyphens.
        QCOMPARE(ReadFile(file), Cp1251(QStringLiteral("Имя|Номер|Заметка|\r\n"
                                                       "Иван Петров|+79161234567|мобильный|\r\n"
                                                       "Анна|+442079460958|Лондон|\r\n")));
        QCOMPARE(ModeOf(file), mode_t{0600});

        // The second start has nothing but the file to go by.
        w.Open();
        QVERIFY(w.Show());
        QCOMPARE(Shown(w), (QStringList{"Иван Петров|+7 916 123-45-67|мобильный",
                                        "Анна|+44 20 7946 0958|Лондон"}));
        QCOMPARE(w.form().Contacts().Book().Count(), 2);
        QCOMPARE(answerer_.boxes.size(), 0);
        QCOMPARE(answerer_.errors, QStringList());
    }

    void refusedWithTheBooksWords_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("note");
        // The bar separates the cells of contacts.fdf, so in a name it would shift the cells after
        // it.
        QTest::newRow("name with the cell separator")
            << QStringLiteral("Иван|Петров") << QStringLiteral("89161234567") << QString();
        // The file is written in Windows-1251, which has no emoji.
        QTest::newRow("name with an emoji")
            << QStringLiteral("Мама 🙂") << QStringLiteral("89161234567") << QString();
        QTest::newRow("note with a tab")
            << QStringLiteral("Мама") << QStringLiteral("89161234567") << QStringLiteral("a\tb");
        // No digit to make a number of.
        QTest::newRow("no number at all")
            << QStringLiteral("Мама") << QStringLiteral("мама") << QString();
        // Ten digits with the country code, where a Russian number has eleven.
        QTest::newRow("too short")
            << QStringLiteral("Мама") << QStringLiteral("+7 916 123 45 6") << QString();
        // The contact added first has this number as 89031112233. Both spellings come to
        // +79031112233, so they count as one.
        QTest::newRow("a number already there")
            << QStringLiteral("Другой") << QStringLiteral("+7 903 111-22-33") << QString();
    }
    // The expected words are not written out here: a second book is given the same contacts, and
    // its refusal is compared with the text of the box.
    void refusedWithTheBooksWords() {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, note);
        Window w(Table(1));
        QVERIFY(w.Show());
        AddContact(w, QStringLiteral("Есть"), QStringLiteral("89031112233"), QString());
        // The box checked below must come from the second contact, not from the one added as a
        // preparation.
        answerer_.Clear();
        // What the book itself would say.
        velmora::ContactBook book;
        // The same first contact as in the window; without it the row with the repeated number
        // would not be refused here.
        book.Add(u"Есть", u"89031112233", u"");
        const QString refusal = QString::fromStdU16String(
            book.Add(name.toStdU16String(), number.toStdU16String(), note.toStdU16String())
                .refusal);
        // Guards the data rows: a contact that the book accepts would leave nothing to compare.
        QVERIFY(!refusal.isEmpty());

        AddContact(w, name, number, note);
        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(answerer_.boxes[0].text, refusal);
        // Nothing stored, the boxes keep what the user typed.
        QCOMPARE(Shown(w), QStringList{"Есть|+7 903 111-22-33|"});
        // The user can correct the entry and press the button again without typing it anew.
        QCOMPARE(w.Get<QLineEdit>("ContactNameEd")->text(), name);
        QCOMPARE(w.Get<QLineEdit>("ContactNumberEd")->text(), number);
        QCOMPARE(w.Get<QLineEdit>("ContactNoteEd")->text(), note);
        QVERIFY(w.form().close());
        // The refused contact is missing from the file as well as from the table.
        QCOMPARE(ReadFile(w.ProgramPath() + QStringLiteral("/contacts.fdf")),
                 Cp1251(QStringLiteral("Имя|Номер|Заметка|\r\nЕсть|+79031112233||\r\n")));
    }

    void searchCountsAndHeaderSorts() {
        Window w(Table(1));
        WriteContacts(w, QStringLiteral("Имя|Номер|Заметка|\r\n"
                                        "Сергей|+79161234567|работа|\r\n"
                                        "анна|+79031112233||\r\n"
                                        "Борис|+74951112233|дача|\r\n"));
        w.Open();
        QVERIFY(w.Show());
        QAbstractItemModelTester tester(Model(w),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.pg()->setCurrentIndex(2);
        auto* page = w.Get<velmora::ContactsPage>("ContactsPage");
        QCOMPARE(page->FoundText(), QStringLiteral("Контактов: 3"));
        // The digits are looked for in the number without its hyphens: +79031112233 and
        // +74951112233 contain 1122, although the grid shows 111-22-33, and +79161234567 does not.
        TypeInto(w, "SearchEd", QStringLiteral("1122"));
        QCOMPARE(page->FoundText(), QStringLiteral("Найдено: 2 из 3"));
        QCOMPARE(Shown(w), (QStringList{"анна|+7 903 111-22-33|", "Борис|+7 495 111-22-33|дача"}));
        // Capitals in the query find the name written in small letters.
        TypeInto(w, "SearchEd", QStringLiteral("АНН"));
        QCOMPARE(Shown(w), QStringList{"анна|+7 903 111-22-33|"});
        // With the query gone the line goes back from "found of all" to the plain total.
        TypeInto(w, "SearchEd", QString());
        QCOMPARE(page->FoundText(), QStringLiteral("Контактов: 3"));

        // A header click sorts by its column: names as text, case ignored; numbers by digits.
        auto* header = w.Get<QTableView>("ContactsGrid")->horizontalHeader();
        QCOMPARE(Model(w)->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Имя"));
        // Presses five pixels inside the left edge of the section and halfway down the header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // By character codes a capital "Б" would come before a small "а"; ignoring case puts
        // "анна" first.
        QCOMPARE(Shown(w), (QStringList{"анна|+7 903 111-22-33|", "Борис|+7 495 111-22-33|дача",
                                        "Сергей|+7 916 123-45-67|работа"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        // Compared digit by digit, 495 comes before 903 and 903 before 916.
        QCOMPARE(Shown(w), (QStringList{"Борис|+7 495 111-22-33|дача", "анна|+7 903 111-22-33|",
                                        "Сергей|+7 916 123-45-67|работа"}));
        // The order is the book's, so it is the file's, which names it for the next start.
        QVERIFY(w.form().close());
        // The fourth cell of the header row names the sort column; it is empty as long as no order
        // is chosen.
        QVERIFY(ReadFile(w.ProgramPath() + QStringLiteral("/contacts.fdf"))
                    .startsWith(
                        Cp1251(QStringLiteral("Имя|Номер|Заметка|сортировка: Номер\r\nБорис|"))));
    }

    // A second click on a header reverses the order; the order comes back at the next start and
    // holds for what is imported and added later.
    void headerOrderReversesAndHolds() {
        // The contacts lie in the file in yet another order than either sorting gives for all
        // three clicks, so each click has a visible effect.
        Window w(Table(1));
        WriteContacts(w, QStringLiteral("Имя|Номер|Заметка|\r\n"
                                        "Борис|+74951112233||\r\n"
                                        "анна|+79031112233||\r\n"
                                        "Сергей|+79161234567||\r\n"));
        w.Open();
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(2);
        auto* header = w.Get<QTableView>("ContactsGrid")->horizontalHeader();
        // Holds the header of the form open now. After the restart below the header is fetched
        // anew, because the form has been replaced.
        const auto click = [header](int section) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        };
        click(0);
        QCOMPARE(Names(w), (QStringList{"анна", "Борис", "Сергей"}));
        click(0);
        QCOMPARE(Names(w), (QStringList{"Сергей", "Борис", "анна"}));
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        click(0);
        QCOMPARE(Names(w), (QStringList{"анна", "Борис", "Сергей"}));
        // The fourth click leaves the order descending at the close, which is the state the next
        // start has to restore.
        click(0);
        QVERIFY(w.form().close());

        w.Open();
        QVERIFY(w.Show());
        QCOMPARE(Names(w), (QStringList{"Сергей", "Борис", "анна"}));
        // The header belongs to the new form, and its arrow has to match the order read from the
        // file.
        header = w.Get<QTableView>("ContactsGrid")->horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString vcf = dir.filePath(QStringLiteral("телефон.vcf"));
        {
            QFile f(vcf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Вера\r\nTEL:+79160000003\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Яна\r\nTEL:+79160000004\r\nEND:VCARD\r\n");
        }
        answerer_.Clear();
        // The answer is set up before the click that opens the file dialog.
        AnswerFileDialog(vcf);
        QTest::mouseClick(w.Button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(answerer_.boxes.size(), 1);
        // Both imported names go to their places in the descending order, not to the end.
        QCOMPARE(Names(w), (QStringList{"Яна", "Сергей", "Вера", "Борис", "анна"}));
        AddContact(w, QStringLiteral("Дина"), QStringLiteral("89160000005"), QString());
        // A contact typed in obeys the same order: "Дина" falls between "Сергей" and "Вера".
        QCOMPARE(Names(w), (QStringList{"Яна", "Сергей", "Дина", "Вера", "Борис", "анна"}));
        // The added contact is the one selected, in its place.
        QCOMPARE(w.Get<QTableView>("ContactsGrid")->currentIndex().row(), 2);

        // One click puts a contact into the boxes, and "Изменить" changes it where it is.
        auto* grid = w.Get<QTableView>("ContactsGrid");
        // Column 1 is the number: a press on any part of the row is meant to pick the contact, not
        // just one on the name.
        const QModelIndex vera = grid->model()->index(3, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(vera).center());
        QCOMPARE(w.Get<QLineEdit>("ContactNameEd")->text(), QStringLiteral("Вера"));
        QCOMPARE(w.Get<QLineEdit>("ContactNumberEd")->text(), QStringLiteral("+7 916 000-00-03"));
        // A single click fills the boxes but does not move the cursor into the name box.
        QVERIFY(!w.Get<QLineEdit>("ContactNameEd")->hasFocus());
        TypeInto(w, "ContactNameEd", QStringLiteral("Алла"));
        QTest::mouseClick(w.Button("ContactChangeBtn"), Qt::LeftButton);
        // Still the one box from the import: adding and changing raised no other.
        QCOMPARE(answerer_.boxes.size(), 1);
        // With the new name the contact moves to where the order wants it. "Алла" sorts before
        // "анна", so in descending order it comes last.
        QCOMPARE(Names(w), (QStringList{"Яна", "Сергей", "Дина", "Борис", "анна", "Алла"}));
    }

    // The search's filter follows the book: a contact added, changed or deleted under a query
    // is shown or hidden and counted as the query says.
    void searchFollowsEdits() {
        Window w(Table(1));
        WriteContacts(w, QStringLiteral("Имя|Номер|Заметка|\r\n"
                                        "Сергей|+79161234567|работа|\r\n"
                                        "анна|+79031112233||\r\n"));
        w.Open();
        QVERIFY(w.Show());
        auto* page = w.Get<velmora::ContactsPage>("ContactsPage");
        // Neither contact has the word in its name, number or note, so the filter hides both and
        // the total stays at two.
        TypeInto(w, "SearchEd", QStringLiteral("дача"));
        QCOMPARE(page->FoundText(), QStringLiteral("Найдено: 0 из 2"));
        // The new contact matches by its note alone and appears under the query already typed.
        AddContact(w, QStringLiteral("Борис"), QStringLiteral("84951112233"),
                   QStringLiteral("дача"));
        QCOMPARE(Shown(w), QStringList{"Борис|+7 495 111-22-33|дача"});
        QCOMPARE(page->FoundText(), QStringLiteral("Найдено: 1 из 3"));
        auto* grid = w.Get<QTableView>("ContactsGrid");
        // Row 0 of the filtered grid is the third contact of the book, so the page has to
        // translate the row before it deletes.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(Shown(w), QStringList());
        // The total is back at two: the hidden contacts were not touched.
        QCOMPARE(page->FoundText(), QStringLiteral("Найдено: 0 из 2"));
    }

    // The document reads and writes the vCard files; what it cannot do it says, and nothing
    // changes.
    void documentRefusesWhatIsNoVCardFile() {
        // Works on the document alone, without a window, so refusals come back as values and no
        // box is involved.
        QTemporaryDir dir;
        velmora::ContactsDocument contacts(
            std::filesystem::path(dir.filePath(QStringLiteral("contacts.fdf")).toStdString()));
        // A folder stands in for a file that cannot be read as contacts.
        const velmora::ContactsDocument::Imported folder = contacts.ImportVCard(dir.path());
        QVERIFY(!folder.summary);
        QCOMPARE(folder.refusal, QStringLiteral("«%1» — не файл с контактами.").arg(dir.path()));
        // The subfolder "нет" does not exist, so the file cannot be created.
        const QString missing = dir.filePath(QStringLiteral("нет/контакты.vcf"));
        // Only the beginning is compared, since the reason given by the system follows it.
        QVERIFY(contacts.ExportVCard(missing).startsWith(
            QStringLiteral("Не удалось записать контакты в файл «%1»: ").arg(missing)));
        QCOMPARE(contacts.Book().Count(), 0);
        // A failed import or export must not mark the book as edited, which would lead to a
        // needless save.
        QVERIFY(!contacts.Changed());
    }

    void importSumsUpAndExportWritesVCard() {
        Window w(Table(1));
        WriteContacts(w, QStringLiteral("Имя|Номер|Заметка|\r\nИван|+79161234567||\r\n"));
        QTemporaryDir dir;
        const QString vcf = dir.filePath(QStringLiteral("телефон.vcf"));
        {
            QFile f(vcf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One card with two numbers, the first of which is already in the book, and one card
            // whose name has an emoji: together they give an addition, a merge and a refusal.
            f.write(
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\n"
                "TEL;TYPE=CELL:+7 916 123-45-67\r\nTEL;TYPE=WORK:+7 495 123-45-67\r\n"
                "END:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Мама 🙂\r\nTEL:+79031112233\r\n"
                "END:VCARD\r\n");
        }
        w.Open();
        QVERIFY(w.Show());
        QAbstractItemModelTester tester(Model(w),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.pg()->setCurrentIndex(2);
        answerer_.Clear();

        // A second book with the same contact imports the same bytes. Its summary is the text the
        // box must show.
        velmora::ContactBook book;
        book.Add(u"Иван", u"+79161234567", u"");
        std::string bytes;
        {
            QFile f(vcf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll().toStdString();
        }
        const QString summary =
            QString::fromStdU16String(book.Import(velmora::ReadVCards(bytes)).Text());
        // Checks the counts themselves, so the comparison below cannot agree on a wrong summary:
        // the work number is added, the mobile one is merged and the card with the emoji is
        // refused.
        QVERIFY(
            summary.startsWith(QStringLiteral("Добавлено: 1.\nОбъединено с уже записанными: "
                                              "1.\nНе принято: 1.")));

        AnswerFileDialog(vcf);
        QTest::mouseClick(w.Button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].text, summary);
        // The merged contact keeps its own name and gets a note from the card's TYPE=CELL. The
        // card's other number becomes a contact of its own, with the note for TYPE=WORK.
        QCOMPARE(Shown(w), (QStringList{"Иван|+7 916 123-45-67|мобильный",
                                        "Иван Петров|+7 495 123-45-67|рабочий"}));

        // Given without an extension on purpose: the export adds ".vcf" itself.
        const QString exported = dir.filePath(QStringLiteral("выгрузка"));
        AnswerFileDialog(exported);
        QTest::mouseClick(w.Button("ExportBtn"), Qt::LeftButton);
        const QByteArray card = ReadFile(exported + QStringLiteral(".vcf"));
        QVERIFY2(card.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"), card.constData());
        QVERIFY(card.contains("+74951234567"));
        // The exported file holds the same personal data as contacts.fdf and is just as closed to
        // other users.
        QCOMPARE(ModeOf(exported + QStringLiteral(".vcf")), mode_t{0600});
        QCOMPARE(answerer_.errors, QStringList());
    }

    // A summary of many refusals and problems stays within the screen, its OK in reach.
    void importSummaryOfManyRefusalsFitsTheScreen() {
        Window w(Table(1));
        QTemporaryDir dir;
        const QString vcf = dir.filePath(QStringLiteral("много.vcf"));
        {
            QFile f(vcf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each card has an unknown character set, a long name of its own and the number 12, so
            // it yields both a problem and a refusal. Both %1 places take the same index.
            for (int i = 0; i < 50; ++i) {
                f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=NO-SET-%1:"
                                       "Очень длинное имя номер %1 для переноса строки\r\n"
                                       "TEL:12\r\nEND:VCARD\r\n")
                            .arg(i)
                            .toUtf8());
            }
        }
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(2);
        answerer_.Clear();
        AnswerFileDialog(vcf);
        QTest::mouseClick(w.Button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(answerer_.boxes.size(), 1);
        // The counts stay complete however long the list of reasons is.
        QVERIFY(answerer_.boxes[0].text.contains(QStringLiteral("Не принято: 50.")));
        // The answerer has only recorded the box, so a real one is built from the recorded content
        // to be measured.
        const std::unique_ptr<QMessageBox> box =
            velmora::MakeMessageBox(&w.form(), answerer_.boxes[0]);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // The part of the screen left over by panels and docks; the box with its frame has to fit
        // into it.
        const QRect room = box->screen()->availableGeometry();
        QVERIFY2(
            box->frameGeometry().height() <= room.height(),
            qPrintable(
                QStringLiteral("%1 > %2").arg(box->frameGeometry().height()).arg(room.height())));
    }

    // contacts.fdf follows dat.fdf's rules: rows the book refuses make it a file not read
    // whole, named in a notice at start and never replaced without the user's word.
    void fileWithRefusedRowsIsNotReplacedWithoutConsent_data() {
        // The columns say whether the user edits anything, how the question at the close is
        // answered, and whether the file on disk is then expected to differ.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        // No question comes in this row, so its answer of 0 is not used.
        QTest::newRow("unchanged: left, nothing asked") << false << 0 << false;
        QTest::newRow("changed, kept") << true << int(QMessageBox::No) << false;
        QTest::newRow("changed, replaced") << true << int(QMessageBox::Yes) << true;
    }
    void fileWithRefusedRowsIsNotReplacedWithoutConsent() {
        QFETCH(bool, edit);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        Window w(Table(1));
        // The second contact has a number of two digits. Its row is the third line of the file,
        // counting the header, which is why the notice says "Строка 3".
        const QByteArray before =
            Cp1251(QStringLiteral("Имя|Номер|Заметка|\r\n"
                                  "Иван|+79161234567||\r\n"
                                  "Сломанный|12||\r\n"));
        QFile f(w.ProgramPath() + QStringLiteral("/contacts.fdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        w.Open();
        QVERIFY(w.Show());
        // The notice may come a moment after the window is shown, so it is waited for.
        QTRY_COMPARE(answerer_.boxes.size(), 1);
        QVERIFY2(answerer_.boxes[0].text.startsWith(
                     QStringLiteral("Файл контактов «%1» есть, но прочитать его не удалось: "
                                    "одна строка не принята (Строка 3: ")
                         .arg(f.fileName())),
                 qPrintable(answerer_.boxes[0].text));
        // The rows the book accepted are shown all the same, and the user can work with them.
        QCOMPARE(Shown(w), QStringList{"Иван|+7 916 123-45-67|"});
        answerer_.Clear();
        if (edit) AddContact(w, QStringLiteral("Мама"), QStringLiteral("89031112233"), QString());
        answerer_.answers << QMessageBox::StandardButton(answer);
        QVERIFY(w.form().close());
        // Without an edit there is nothing to write, so the close asks nothing and the file keeps
        // its refused row.
        QCOMPARE(answerer_.boxes.size(), edit ? 1 : 0);
        if (edit) {
            QVERIFY(answerer_.boxes[0].text.startsWith(
                QStringLiteral("Файл контактов «%1» при запуске прочитать не удалось")
                    .arg(f.fileName())));
            // Enter pressed without reading must keep the file.
            QCOMPARE(answerer_.boxes[0].defaultButton, QMessageBox::No);
        }
        // The bytes are compared as a whole, so a file that is kept must not have been rewritten
        // in any detail.
        QCOMPARE(ReadFile(f.fileName()) == before, !replaced);
        // The file was created above with the default rights, so the mode shows that the
        // replacement sets its own.
        if (replaced) QCOMPARE(ModeOf(f.fileName()), mode_t{0600});
    }

    // Contacts and texts are in their files a moment after each change: a SIGKILL a second
    // after an edit loses nothing of it, and the files are whole.
    void killedASecondAfterAnEditKeepsIt() {
        // Used here for its program folder: the edits are made by the child process.
        Window w(Table(1));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable both tells the child which role it has and names the folder; main looks at
        // it first.
        env.insert(QString::fromLatin1(kChildFolder), w.ProgramPath());
        child.setProcessEnvironment(env);
        // Errors of the child appear in the test's own log, while its standard output stays
        // readable for the wait below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The test's own executable is started, without arguments.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // The output is collected, because the word may arrive in pieces over several reads.
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("added"), 60000);
        // The time within which the autosave must have written both edits.
        QTest::qWait(1000);
        // On Unix this sends SIGKILL, which the child cannot handle, so no closing code runs.
        child.kill();
        QVERIFY(child.waitForFinished());
        // Shows that the child was still running when it was killed; if it had ended by itself, a
        // save on exit could have written the files.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(ReadFile(w.ProgramPath() + QStringLiteral("/contacts.fdf")),
                 Cp1251(QStringLiteral("Имя|Номер|Заметка|\r\nМама|+79031112233||\r\n")));
        // The template goes to a file of its own, so its saving is checked separately from that of
        // the contact.
        QVERIFY(ReadFile(w.ProgramPath() + QStringLiteral("/texts.fdf"))
                    .contains(Cp1251(QStringLiteral("Шаблон|Перезвоню|\r\n"))));
        QCOMPARE(ModeOf(w.ProgramPath() + QStringLiteral("/contacts.fdf")), mode_t{0600});
    }

    // The autosave follows the logout save's rules: a file unread at start or changed outside
    // stays as it is, nothing is asked until the close, which asks as ever.
    void autosaveLeavesAProtectedFileToTheClose_data() {
        QTest::addColumn<bool>("unread");
        QTest::newRow("rows the book refuses") << true;
        QTest::newRow("changed by another program") << false;
    }
    void autosaveLeavesAProtectedFileToTheClose() {
        QFETCH(bool, unread);
        Window w(Table(1));
        const QString file = w.ProgramPath() + QStringLiteral("/contacts.fdf");
        // In the first case the file is protected from the start, because its one row is refused.
        // In the second it is read whole and becomes protected only through the outside change
        // further down.
        WriteContacts(w, unread ? QStringLiteral("Имя|Номер|Заметка|\r\nСломанный|12||\r\n")
                                : QStringLiteral("Имя|Номер|Заметка|\r\nИван|+79161234567||\r\n"));
        w.Open();
        QVERIFY(w.Show());
        // The unread file is reported at start; that box is then cleared, so the counts below
        // concern the autosave and the close.
        QTRY_COMPARE(answerer_.boxes.size(), unread ? 1 : 0);
        answerer_.Clear();
        const QString outside = QStringLiteral("Имя|Номер|Заметка|\r\nДругой|+74951112233||\r\n");
        if (!unread) {
            AddContact(w, QStringLiteral("Анна"), QStringLiteral("89031112233"), QString());
            // Waits until the autosave has written "Анна". The outside change thus comes after the
            // program's own write and is not simply overwritten by it.
            QTRY_VERIFY(ReadFile(file).contains("+79031112233"));
            WriteContacts(w, outside);
        }
        // The protected contents, whichever way they came about: the file with the refused row or
        // the one the other program wrote.
        const QByteArray before = ReadFile(file);
        AddContact(w, QStringLiteral("Мама"), QStringLiteral("89261112233"), QString());
        // Several intervals, so a pending autosave has had its turn and its silence means
        // something.
        QTest::qWait(3 * velmora::Autosave::kIntervalMs);
        QCOMPARE(ReadFile(file), before);
        QCOMPARE(answerer_.boxes.size(), 0);
        // Queued only now: the edit and the wait must have raised no question, and this answer is
        // meant for the one at the close.
        answerer_.answers << QMessageBox::Yes;
        QVERIFY(w.form().close());
        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].defaultButton, QMessageBox::No);
        // After the consent the file is replaced with the book's contents, including the contact
        // added last.
        QVERIFY(ReadFile(file).contains("+79261112233"));
    }

    // Deleted contacts come back in their places, by the notice's "Отменить" or Ctrl+Z on the
    // page, until the book changes again.
    void deletedContactsComeBackInPlace_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Отменить") << "button";
        QTest::newRow("Ctrl+Z") << "key";
    }
    void deletedContactsComeBackInPlace() {
        QFETCH(QString, how);
        Window w(Table(1));
        // Two rows have a number in the fourth cell, and both are among the deleted ones, so the
        // undo must bring back more than the visible cells.
        WriteContacts(w, QStringLiteral("Имя|Номер|Заметка|\r\n"
                                        "Анна|+79030000001||\r\nБорис|+79030000002|дача|2\r\n"
                                        "Вера|+79030000003||\r\nГлеб|+79030000004||1\r\n"
                                        "Дина|+79030000005||\r\n"));
        w.Open();
        QVERIFY(w.Show());
        w.form().activateWindow();  // the keys are shortcuts of the active window
        QVERIFY(QTest::qWaitForWindowActive(&w.form()));
        QAbstractItemModelTester tester(Model(w),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.pg()->setCurrentIndex(2);
        // Taken before the deletion; the undo has to give exactly this list again.
        const QStringList all = Shown(w);
        auto* grid = w.Get<QTableView>("ContactsGrid");
        const auto click = [grid](int row, Qt::KeyboardModifiers keys) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                              grid->visualRect(grid->model()->index(row, 0)).center());
        };
        // Selects "Борис", "Глеб" and "Дина": the rows are not adjacent and include the last one,
        // so each contact must remember its own place.
        click(1, {});
        click(3, Qt::ControlModifier);
        click(4, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(Names(w), (QStringList{"Анна", "Вера"}));
        auto* notice = w.Get<velmora::UndoNotice>("ContactsUndoNotice");
        QVERIFY(notice->isVisible());
        // One notice for the whole deletion, with the number of contacts in it.
        QCOMPARE(notice->Text(), QStringLiteral("Удалено контактов: 3."));
        if (how == "button") {
            QTest::mouseClick(notice->UndoButton(), Qt::LeftButton);
        } else {
            // The shortcut belongs to the page, and the grid is the place from which the deletion
            // was made.
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(Shown(w), all);
        // An undone deletion takes its offer away as well.
        QVERIFY(!notice->isVisible());
        QCOMPARE(answerer_.boxes.size(), 0);
        QVERIFY(w.form().close());
        // The numbers picked last are as they were, too.
        QCOMPARE(ReadFile(w.ProgramPath() + QStringLiteral("/contacts.fdf")),
                 Cp1251(QStringLiteral("Имя|Номер|Заметка|\r\n"
                                       "Анна|+79030000001||\r\nБорис|+79030000002|дача|2\r\n"
                                       "Вера|+79030000003||\r\nГлеб|+79030000004||1\r\n"
                                       "Дина|+79030000005||\r\n")));
    }

    // A deletion can be undone only while nothing changed since: an added contact withdraws
    // the offer, and Ctrl+Z then does nothing.
    void undoIsWithdrawnOnceTheBookChanges() {
        Window w(Table(1));
        WriteContacts(w, QStringLiteral("Имя|Номер|Заметка|\r\nАнна|+79030000001||\r\n"));
        w.Open();
        QVERIFY(w.Show());
        w.form().activateWindow();  // the keys are shortcuts of the active window
        QVERIFY(QTest::qWaitForWindowActive(&w.form()));
        w.pg()->setCurrentIndex(2);
        auto* grid = w.Get<QTableView>("ContactsGrid");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Delete);
        auto* notice = w.Get<velmora::UndoNotice>("ContactsUndoNotice");
        // A single contact has wording of its own, without a count.
        QCOMPARE(notice->Text(), QStringLiteral("Контакт удалён."));
        // Any change to the book would do; after it the remembered places might no longer fit.
        AddContact(w, QStringLiteral("Борис"), QStringLiteral("89030000002"), QString());
        QTRY_VERIFY(!notice->isVisible());
        // AddContact has typed into the line edits, where Ctrl+Z would undo text; the key has to
        // reach the page instead.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        // "Анна" does not come back, and the addition is not undone either.
        QCOMPARE(Names(w), QStringList{"Борис"});
    }

    // Templates and recent texts: a deleted one comes back in its place; a recent text can be
    // made a template; the lists' keys do what their menu says.
    void textsAreDeletedUndoneAndMadeTemplates() {
        Window w(Table(1));
        // Starts with three templates and three recent texts, so the middle one of each list can
        // go and its place be checked. The row "Запоминать|да" has the program remember sent
        // texts.
        QVERIFY(velmora::WriteCp1251File(
            w.ProgramPath() + QStringLiteral("/texts.fdf"),
            QStringLiteral("Вид|Текст|\r\nЗапоминать|да|\r\nШаблон|Первый|\r\n"
                           "Шаблон|Второй|\r\nШаблон|Третий|\r\nНедавний|Икс|\r\n"
                           "Недавний|Игрек|\r\nНедавний|Зет|\r\n")));
        w.Open();
        QVERIFY(w.Show());
        w.form().activateWindow();  // the keys are shortcuts of the active window
        QVERIFY(QTest::qWaitForWindowActive(&w.form()));
        w.pg()->setCurrentIndex(2);
        auto* templates = w.Get<QListWidget>("TemplatesList");
        auto* recent = w.Get<QListWidget>("RecentList");
        auto* notice = w.Get<velmora::UndoNotice>("TextsUndoNotice");
        // The texts of a list from top to bottom, to compare contents and order at once.
        const auto items = [](QListWidget* list) {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
            return texts;
        };
        templates->setFocus();
        templates->setCurrentRow(1);
        QTest::keyClick(templates, Qt::Key_Delete);
        QCOMPARE(items(templates), (QStringList{"Первый", "Третий"}));
        QCOMPARE(notice->Text(), QStringLiteral("Шаблон удалён: «Второй»."));
        QTest::keyClick(templates, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(items(templates), (QStringList{"Первый", "Второй", "Третий"}));
        // The restored template is selected again, so the keys go on working on it.
        QCOMPARE(templates->currentRow(), 1);

        recent->setFocus();
        recent->setCurrentRow(1);
        // Copies the text: it stays in the recent list and is added at the end of the templates.
        QTest::keyClick(recent, Qt::Key_Insert);
        QCOMPARE(items(templates), (QStringList{"Первый", "Второй", "Третий", "Игрек"}));
        QTest::keyClick(recent, Qt::Key_Insert);  // already a template: said, nothing added
        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].text, QStringLiteral("Такой шаблон уже есть."));
        // Focus and row are set again after the box, so the Delete key surely meets "Игрек".
        recent->setFocus();
        recent->setCurrentRow(1);
        QTest::keyClick(recent, Qt::Key_Delete);
        // Deleting the recent text leaves the template made from it alone, as the file shows at
        // the end.
        QCOMPARE(items(recent), (QStringList{"Икс", "Зет"}));
        QCOMPARE(notice->Text(), QStringLiteral("Текст удалён: «Игрек»."));
        // The context menu holds both, with their keys.
        QCOMPARE(recent->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList menu;
        // Joins the caption of each action with its key, so both are compared in one list.
        for (const QAction* a : recent->actions())
            menu << a->text() + u' ' + a->shortcut().toString();
        QCOMPARE(menu, (QStringList{"Сделать шаблоном Ins", "Удалить Del"}));
        // This time the undo goes by the button; for the template it was the key.
        QTest::mouseClick(notice->UndoButton(), Qt::LeftButton);
        QCOMPARE(items(recent), (QStringList{"Икс", "Игрек", "Зет"}));
        QVERIFY(w.form().close());
        // Templates come before recent texts, each group in the order of its list: the new
        // template is the last of its group and the restored text is back in the middle.
        QCOMPARE(ReadFile(w.ProgramPath() + QStringLiteral("/texts.fdf")),
                 Cp1251(QStringLiteral("Вид|Текст|\r\nЗапоминать|да|\r\nШаблон|Первый|\r\n"
                                       "Шаблон|Второй|\r\nШаблон|Третий|\r\nШаблон|Игрек|\r\n"
                                       "Недавний|Икс|\r\nНедавний|Игрек|\r\nНедавний|Зет|\r\n")));
    }

    void templatesKeepTheirOrder() {
        Window w(Table(1));
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(2);
        auto* edit = w.Get<QPlainTextEdit>("TemplateEd");
        auto* list = w.Get<QListWidget>("TemplatesList");
        // The second template has a line break, which the list and the file each treat in their
        // own way below.
        for (const QString& t : {QStringLiteral("Первый"), QStringLiteral("Второй\nв две строки"),
                                 QStringLiteral("Третий")}) {
            edit->setPlainText(t);
            QTest::mouseClick(w.Button("TemplateAddBtn"), Qt::LeftButton);
        }
        // The same text a second time is refused with a box, and the list stays at three.
        edit->setPlainText(QStringLiteral("Первый"));
        QTest::mouseClick(w.Button("TemplateAddBtn"), Qt::LeftButton);
        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].text, QStringLiteral("Такой шаблон уже есть."));
        list->setCurrentRow(2);
        // The selection goes along with the moved template, so a second press moves the same one
        // on: from row 2 to 1, then to 0.
        QTest::mouseClick(w.Button("TemplateUpBtn"), Qt::LeftButton);
        QTest::mouseClick(w.Button("TemplateUpBtn"), Qt::LeftButton);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Третий"));
        // An entry of the list is one line high, so the line break is shown as a blank.
        QCOMPARE(list->item(2)->text(), QStringLiteral("Второй в две строки"));
        QVERIFY(w.form().close());
        // In the file the break is written as a backslash and an "n", so a template takes up one
        // line and is not cut in two when read.
        QCOMPARE(ReadFile(w.ProgramPath() + QStringLiteral("/texts.fdf")),
                 Cp1251(QStringLiteral("Вид|Текст|\r\nЗапоминать|да|\r\nШаблон|Третий|\r\n"
                                       "Шаблон|Первый|\r\nШаблон|Второй\\nв две строки|\r\n")));
    }

private:
    // The grid shows a filtering proxy. The model testers are put on the source below it, whose
    // rows are those of the book whether or not a search hides them.
    static QAbstractItemModel* Model(const Window& w) {
        auto* proxy =
            qobject_cast<QAbstractProxyModel*>(w.Get<QTableView>("ContactsGrid")->model());
        return proxy->sourceModel();
    }

    // Changes the file without the program's knowledge. A running form keeps what it has read
    // until Open starts it again.
    static void WriteContacts(const Window& w, const QString& text) {
        QVERIFY(velmora::WriteCp1251File(w.ProgramPath() + QStringLiteral("/contacts.fdf"), text));
    }

    // Replaces the contents of one box as a user would, key by key. The page is brought to the
    // front first, because a hidden box would not get the focus.
    static void TypeInto(const Window& w, const char* edit, const QString& text) {
        w.pg()->setCurrentIndex(2);
        auto* box = w.Get<QLineEdit>(edit);
        box->clear();
        box->setFocus();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch.isHighSurrogate() || ch.unicode() < 0x20) {
                // What no key sends (an emoji, a tab) comes in as a paste does.
                const qsizetype n = ch.isHighSurrogate() ? 2 : 1;
                box->insert(text.mid(i, n));
                // The loop adds one more, so this steps over the rest of the inserted piece: for
                // an emoji at index 5, n is 2, i becomes 6 here and 7 at the next character.
                i += n - 1;
                continue;
            }
            // The key code does not matter: the line edit takes the text that the event carries,
            // so Cyrillic needs no keyboard layout.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    // Fills all three boxes, even with empty text, so nothing is left from the contact before. It
    // does not check the outcome, because some tests expect a refusal.
    static void AddContact(const Window& w, const QString& name, const QString& number,
                           const QString& note) {
        TypeInto(w, "ContactNameEd", name);
        TypeInto(w, "ContactNumberEd", number);
        TypeInto(w, "ContactNoteEd", note);
        QTest::mouseClick(w.Button("ContactAddBtn"), Qt::LeftButton);
    }

    // The names the grid shows, top down.
    static QStringList Names(const Window& w) {
        QStringList names;
        // Takes the first cell: "Анна|+44 20 7946 0958|" gives "Анна". This cannot cut a name
        // short, as the book refuses names with a bar.
        for (const QString& row : Shown(w)) names << row.section(u'|', 0, 0);
        return names;
    }

    // The rows the grid shows, each as its cells joined by "|".
    static QStringList Shown(const Window& w) {
        // The grid's own model and not the source, so rows hidden by the search are left out.
        const QAbstractItemModel* m = w.Get<QTableView>("ContactsGrid")->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // The displayed text, with the number in its international form, unlike the digits in
            // the file.
            for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }

    void AnswerFileDialog(const QString& path) {
        // The full name is needed: inside the class the short one would find this method and not
        // the function.
        velmora::windowtest::AnswerFileDialog(this, path);
    }

    // One for all tests of the class: it collects the boxes and errors and holds the answers still
    // to be given, which is why init clears it.
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) {
    // Decided before any application object exists, because the child creates its own. Without the
    // variable, the program runs the tests as usual.
    if (const QByteArray folder = qgetenv(kChildFolder); !folder.isEmpty()) {
        return RunKilledChild(argc, argv, QString::fromLocal8Bit(folder));
    }
    return RunMainWindowTest<WindowContactsTest>(argc, argv);
}

#include "window_contacts_test.moc"
