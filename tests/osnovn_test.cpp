// The main window's handlers, driven through its real widgets, against a browser that only
// records what it is asked to open.

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/aboutbox.h"
#include "app/cellinput.h"
#include "app/osnovn.h"
#include "app/tablefile.h"
#include "grid/text.h"
#include "platform/boxes/errorbox.h"
#include "platform/boxes/messagebox.h"
#include "platform/system/terminationsignals.h"
#include "platform/system/webengineenv.h"
#include "platform/web/browser.h"
#include "platform/web/webview.h"
#include "platform/widgets/glgroupbox.h"
#include "platform/widgets/linklabel.h"
#include "platform/widgets/skinmanager.h"
#include "platform/widgets/strgridview.h"
#include "testsupport.h"

using velmora::TMainForm;

namespace {

// Table files and grid cells hold Windows-1251 bytes while the literals here are Unicode, so
// expected bytes go through this and cell contents come back through FromCp.
std::string Cp(const QString& text) { return velmora::Utf16ToCp1251(text.toStdU16String()); }

QString FromCp(const std::string& bytes) {
    return QString::fromStdU16String(velmora::Cp1251ToUtf16(bytes));
}

// Captions and addresses carry their row number, so a shifted, lost or doubled row shows up in a
// comparison by its number.
QString Caption(int i) { return QStringLiteral("Оператор%1").arg(i); }
QString Address(int i) { return QStringLiteral("http://op%1.example/sms").arg(i); }

// dat.fdf as the program writes it: a header row, then n operators.
QByteArray Table(int n) {
    // The closing "|" makes a third, empty cell in each row. This is also the form the program
    // saves, so Table(n) can be compared byte for byte with the file after a close.
    std::string t = Cp(QStringLiteral("Кнопка|Адрес|\r\n"));
    for (int i = 1; i <= n; ++i) t += Cp(Caption(i) + u'|' + Address(i) + QStringLiteral("|\r\n"));
    return QByteArray::fromStdString(t);
}

QStringList Captions(int n) {
    QStringList list;
    for (int i = 1; i <= n; ++i) list << Caption(i);
    return list;
}

QStringList Addresses(int n) {
    QStringList list;
    for (int i = 1; i <= n; ++i) list << Address(i);
    return list;
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file does
// not pass for an empty one in a comparison.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Stands in for the web view: it loads nothing, keeps every address in order of arrival and can be
// told to refuse. The page shown at the moment of the request is kept too, which lets a test prove
// that the form navigates before it switches pages.
class RecordingBrowser final : public velmora::Browser {
public:
    struct Request {
        QString address;
        int page;  // the page pg showed when the request came, -1 before the window existed
    };

    void Navigate(const std::u16string& address) override {
        // The request is stored before the refusal is thrown, so a refused request still counts in
        // the list.
        requests.push_back({QString::fromStdU16String(address), pg ? pg->currentIndex() : -1});
        if (refusal) throw std::runtime_error(refusal->toStdString());
    }

    std::vector<Request> requests;
    // Not owned. Window::Open clears it while a form is being built and sets it afterwards, so a
    // request made by the form's constructor is recorded with page -1.
    QTabWidget* pg = nullptr;
    std::optional<QString> refusal;  // the error thrown while set
};

// A program folder with an optional dat.fdf and a window on it.
class Window {
public:
    // No value means no dat.fdf at all, while empty bytes mean an empty file; the form treats the
    // two differently. The program folder is a subfolder of the temporary one, so a test can
    // rename it or change its mode while the temporary folder itself stays in place.
    explicit Window(const std::optional<QByteArray>& table) {
        dir_.setAutoRemove(true);
        program_ = dir_.path() + QStringLiteral("/program");
        QDir().mkpath(program_);
        if (table) WriteTable(*table);
        Open();
    }

    // Writes to the disk only; a form that is already open does not show the new bytes until Open
    // builds a new one.
    void WriteTable(const QByteArray& bytes) const {
        QFile f(TablePath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }

    // Builds a fresh form on the same folder, as a restart of the program would. The old form is
    // destroyed, not closed, so a test that wants the save at close must call close() first.
    // Recorded requests are kept across reopening, which is why later checks look at
    // requests.back().
    void Open() {
        form_.reset();
        browser_.pg = nullptr;
        form_ =
            std::make_unique<TMainForm>(std::filesystem::path(program_.toStdString()), &browser_);
        browser_.pg = pg();
    }

    // Shows the window and waits until it is on screen, as input needs.
    bool Show() const {
        // The wait gives up after Qt's timeout and returns false, so callers wrap this in QVERIFY;
        // clicks and keys sent to a window that is not exposed may be lost.
        form_->show();
        return QTest::qWaitForWindowExposed(form_.get());
    }

    TMainForm& form() const { return *form_; }
    RecordingBrowser& browser() { return browser_; }
    QString TablePath() const { return program_ + QStringLiteral("/dat.fdf"); }
    QString ProgramPath() const { return program_; }
    QString Root() const { return dir_.path(); }

    template <class W = QWidget>
    W* Get(const char* name) const {
        // Searches the whole tree by object name and gives null when the name or the type does not
        // match.
        return form_->findChild<W*>(QString::fromLatin1(name));
    }
    QTabWidget* pg() const { return Get<QTabWidget>("pg"); }
    velmora::StrGridView* grid() const { return Get<velmora::StrGridView>("mStrGrid"); }
    QPushButton* Button(const char* name) const { return Get<QPushButton>(name); }

    // Clicks a button of either page the way a user does: on its page.
    void Click(const char* name) const {
        QPushButton* button = Button(name);
        // Ancestry decides the page, not the direct parent: Button9 and sButton1 sit in
        // glGroupBox1, which itself lies on sTabSheet3. The switch also means that the page shown
        // before the click is not the one the handler sees.
        pg()->setCurrentWidget(Get("sTabSheet3")->isAncestorOf(button) ? Get("sTabSheet3")
                                                                       : Get("sTabSheet1"));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Replaces what the box holds. An empty text just leaves the box cleared, which the step with
    // two empty boxes relies on.
    void Type(const char* edit, const QString& text) const {
        pg()->setCurrentIndex(1);
        auto* box = Get<QLineEdit>(edit);
        box->clear();
        box->setFocus();
        // keyClicks takes Latin-1 only; a Russian layout sends key events carrying the letter.
        for (const QChar ch : text) {
            // One event goes out per UTF-16 unit, so an emoji would arrive as two halves. Tests
            // that need emoji or control characters use setText instead.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    // Rows count from the header, which is row 0. The row is scrolled into view first, because
    // visualRect of a row outside the viewport gives a point that a click on the viewport cannot
    // reach. The click goes to the centre of column 0.
    void SelectRow(int row) const {
        pg()->setCurrentIndex(1);
        velmora::StrGridView* g = grid();
        const QModelIndex index = g->model()->index(row, 0);
        g->scrollTo(index);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
    }

    // Captions of the visible operator buttons, b1 on; stops at the first hidden one.
    QStringList VisibleCaptions() const {
        QStringList list;
        // isHidden tells whether the button itself was hidden, so it works while the window is not
        // shown or the other page is in front; isVisible would be false in both cases.
        for (int k = 1; k <= 8 && !form_->OperatorButton(k)->isHidden(); ++k) {
            list << form_->OperatorButton(k)->text();
        }
        return list;
    }

    // Reads the addresses the form holds for its buttons whether or not the buttons are shown, so
    // the caller says how many slots to compare.
    QStringList Links(int count) const {
        QStringList list;
        for (int k = 1; k <= count; ++k) list << FromCp(form_->ButtonLinks(k));
        return list;
    }

    // The grid's rows 0..RowCount-1, each as its ColCount cells joined by "|".
    QStringList GridRows() const {
        QStringList rows;
        const velmora::StrGridView* g = grid();
        for (int r = 0; r < g->RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->ColCount(); ++c) cells << FromCp(g->Cells(c, r));
            rows << cells.join(u'|');
        }
        return rows;
    }

private:
    // Members are destroyed in reverse order: the form goes first, while the browser it points to
    // and the folder it works in still exist. Keep form_ last.
    QTemporaryDir dir_;
    QString program_;
    RecordingBrowser browser_;
    std::unique_ptr<TMainForm> form_;
};

// What the desktop session sends before logout. QSessionManager is made only by Qt itself; the
// window's handler takes no arguments and never touches it.
void EmitCommitDataRequest() {
    alignas(QSessionManager) unsigned char manager[sizeof(QObject) * 4] = {};
    emit qGuiApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
}

// Makes the calling thread's file accesses those of an unprivileged user until destroyed, so
// that a folder of mode 0555 is really read-only even for a test run as root.
class UnprivilegedFiles {
public:
    // setfsuid reports no error; it returns the previous id in either case. The second call passes
    // an id that is not valid, so it changes nothing and returns the current one, which shows
    // whether the first call worked. Without root rights the switch normally fails and active_
    // stays false.
    UnprivilegedFiles() {
        setfsuid(kNobody);
        active_ = setfsuid(static_cast<uid_t>(-1)) == kNobody;
    }
    ~UnprivilegedFiles() { Restore(); }
    // May be called more than once, and by the destructor after that: active_ is cleared, so id 0
    // is set back just once. If the switch never happened, nothing is changed.
    void Restore() {
        if (active_) setfsuid(0);
        active_ = false;
    }
    bool Active() const { return active_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool active_ = false;
};

}  // namespace

// Qt Test runs every private slot as a test and calls a slot named with _data first to fill the
// rows its partner fetches. Most tests build a Window, work its widgets as a user would, then
// compare buttons, grid rows, the saved file and the boxes that answerer_ caught. A new column
// must be added in the _data slot and fetched under the same name and type in the test.
class OsnovnTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row as well as before each plain test, so boxes and queued answers of
    // one row cannot reach the next.
    void init() { answerer_.Clear(); }

    void startUpFillsButtonsFromRowsOneToEight_data() {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<int>("rowCount");

        // Without a file the form keeps its default grid of five rows, so the four rows under the
        // header show four buttons with no text. An empty file gives one row and no buttons.
        const QStringList fourEmpty = {QString(), QString(), QString(), QString()};
        QTest::newRow("no dat.fdf") << false << QByteArray() << fourEmpty << fourEmpty << 5;
        QTest::newRow("empty dat.fdf")
            << true << QByteArray() << QStringList() << QStringList() << 1;
        // Runs past the eight buttons there are: 10 data rows give 11 grid rows but 8 captions.
        for (int n = 0; n <= 10; ++n) {
            QTest::addRow("%d data rows", n) << true << Table(n) << Captions(std::min(n, 8))
                                             << Addresses(std::min(n, 8)) << n + 1;
        }
        // The first line is taken as the header whatever it holds, so Alpha gets no button and
        // Beta takes the first slot.
        QTest::newRow("first line is data, LF ends")
            << true << QByteArray("Alpha|http://a.example/|\nBeta|http://b.example/|\n")
            << QStringList{"Beta"} << QStringList{"http://b.example/"} << 2;
        // A row with empty cells still counts as an operator: its button is shown with no text.
        QTest::newRow("empty cells") << true << QByteArray("h|h|\r\n||\r\n|http://x.example/|\r\n")
                                     << QStringList{QString(), QString()}
                                     << QStringList{QString(), "http://x.example/"} << 3;
    }
    void startUpFillsButtonsFromRowsOneToEight() {
        QFETCH(bool, hasFile);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, links);
        QFETCH(int, rowCount);

        Window w(hasFile ? std::optional<QByteArray>(file) : std::nullopt);

        QCOMPARE(w.VisibleCaptions(), captions);
        // VisibleCaptions stops at the first hidden button, so a button shown after a gap would go
        // unseen without this loop.
        for (int k = captions.size() + 1; k <= 8; ++k) {
            QVERIFY2(w.form().OperatorButton(k)->isHidden(), qPrintable(QString::number(k)));
        }
        QCOMPARE(w.Links(int(links.size())), links);
        QCOMPARE(w.grid()->RowCount(), rowCount);
        QCOMPARE(w.pg()->currentIndex(), 0);
        QVERIFY(w.form().smc().Active());
        // Starting up makes exactly one request, for the start page under the program folder.
        // Other tests count on it and look for their own requests from index 1.
        QCOMPARE(w.browser().requests.size(), size_t{1});
        QCOMPARE(w.browser().requests[0].address,
                 w.ProgramPath() + QStringLiteral("/html/msms.htm"));
        QCOMPARE(answerer_.errors, QStringList());
    }

    // A folder under the table's name leaves the same default grid as no file: 5 rows, 3 columns,
    // 1 fixed row. The form is built directly here because Window can put only a file in that
    // place.
    void aFolderNamedDatFdfIsNoTable() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dat.fdf")));
        // Declared before the form, so it outlives the form that holds its address.
        RecordingBrowser browser;
        TMainForm form(std::filesystem::path(dir.path().toStdString()), &browser);
        auto* grid = form.findChild<velmora::StrGridView*>(QStringLiteral("mStrGrid"));
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(grid->ColCount(), 3);
        QCOMPARE(grid->FixedRows(), 1);
    }

    void operatorButtonsOpenTheirAddresses() {
        // Nine rows on purpose: the ninth operator has no button, so the expected list ends at
        // eight addresses.
        Window w(Table(9));
        QVERIFY(w.Show());
        for (int k = 1; k <= 8; ++k) {
            w.Click(qPrintable(QStringLiteral("b%1").arg(k)));
        }
        w.Click("Button7");

        QStringList opened;
        // Index 0 is the start page.
        for (size_t i = 1; i < w.browser().requests.size(); ++i) {
            opened << w.browser().requests[i].address;
        }
        QCOMPARE(opened, Addresses(8) << QStringLiteral("http://" VELMORA_MAKER_HOST "/sms.php"));

        // Puts a Cyrillic address in row 8, stored as Windows-1251 bytes, to show that it reaches
        // the browser as the same Unicode text.
        w.WriteTable(Table(7) + Cp(QStringLiteral("Кириллица|http://пример.рф/путь|\r\n")).c_str());
        w.Open();
        QVERIFY(w.Show());
        w.Click("b8");
        QCOMPARE(w.browser().requests.back().address, QStringLiteral("http://пример.рф/путь"));
        QCOMPARE(answerer_.errors, QStringList());
    }

    // Each step: "add <name>\t<address>", "select <row>", "delete" or "refresh".
    void settingsPageSequences_data() {
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("grid");

        // Index 0 is the header, so grid(4)[3] is data row 3 and the expected grids can name the
        // rows that remain.
        auto grid = [](int n) {
            QStringList rows{QStringLiteral("Кнопка|Адрес|")};
            for (int i = 1; i <= n; ++i) rows << Caption(i) + u'|' + Address(i) + u'|';
            return rows;
        };

        // Adding changes the grid alone; the buttons are filled from it by the refresh.
        QTest::newRow("add shows nothing before the refresh")
            << 3 << QStringList{"add Новый\thttp://new.example/"} << Captions(3) << Addresses(3)
            << (grid(3) << "Новый|http://new.example/|");
        QTest::newRow("add then refresh shows the new button last")
            << 3 << QStringList{"add Новый\thttp://new.example/", "refresh"}
            << (Captions(3) << "Новый") << (Addresses(3) << "http://new.example/")
            << (grid(3) << "Новый|http://new.example/|");
        QTest::newRow("add with both boxes empty")
            << 2 << QStringList{"add \t", "refresh"} << (Captions(2) << QString())
            << (Addresses(2) << QString()) << (grid(2) << "||");
        // The ninth row stays in the grid and would be saved, but there are eight buttons, so no
        // caption or address changes.
        QTest::newRow("add to eight rows gets no button")
            << 8 << QStringList{"add Девятый\thttp://nine.example/", "refresh"} << Captions(8)
            << Addresses(8) << (grid(8) << "Девятый|http://nine.example/|");
        // "|" separates cells in the file, so such a name would read back as two cells. The
        // refusal leaves the grid as it was, although the address was fine.
        QTest::newRow("a pipe in the name is refused")
            << 1 << QStringList{"add Имя|часть\thttp://x.example/", "refresh"} << Captions(1)
            << Addresses(1) << grid(1);
        QTest::newRow("delete shifts the buttons left and hides the last")
            << 4 << QStringList{"select 2", "delete", "refresh"}
            << QStringList{Caption(1), Caption(3), Caption(4)}
            << QStringList{Address(1), Address(3), Address(4)}
            << QStringList{grid(4)[0], grid(4)[1], grid(4)[3], grid(4)[4]};
        QTest::newRow("delete before the refresh changes no button")
            << 4 << QStringList{"select 1", "delete"} << Captions(4) << Addresses(4)
            << QStringList{grid(4)[0], grid(4)[2], grid(4)[3], grid(4)[4]};
        // Without row 3, rows 4 to 9 move to 3 to 8, so operator 9, which had no button before,
        // gets b8.
        QTest::newRow("delete from nine rows moves row nine into slot eight")
            << 9 << QStringList{"select 3", "delete", "refresh"}
            << QStringList{Caption(1), Caption(2), Caption(4), Caption(5),
                           Caption(6), Caption(7), Caption(8), Caption(9)}
            << QStringList{Address(1), Address(2), Address(4), Address(5),
                           Address(6), Address(7), Address(8), Address(9)}
            << [&] {
                   QStringList rows = grid(9);
                   rows.removeAt(3);
                   return rows;
               }();
        // After row 3 goes, the cursor has to land on the new last row, so the second delete takes
        // row 2 without another selection and one operator remains.
        QTest::newRow("delete the last row with the cursor on it")
            << 3 << QStringList{"select 3", "delete", "delete", "refresh"} << Captions(1)
            << Addresses(1) << grid(1);
        // Deleting the header when it is the sole row empties its cells instead of removing it:
        // the grid keeps one row, "||", and no button is shown.
        QTest::newRow("delete down to the header, then the header itself")
            << 1 << QStringList{"select 1", "delete", "select 0", "delete", "refresh"}
            << QStringList() << QStringList() << QStringList{"||"};
        QTest::newRow("delete then add reuses the slot")
            << 2 << QStringList{"select 1", "delete", "add Новый\thttp://new.example/", "refresh"}
            << QStringList{Caption(2), "Новый"} << QStringList{Address(2), "http://new.example/"}
            << QStringList{grid(2)[0], grid(2)[2], "Новый|http://new.example/|"};
    }
    void settingsPageSequences() {
        QFETCH(int, dataRows);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, links);
        QFETCH(QStringList, grid);

        Window w(Table(dataRows));
        QVERIFY(w.Show());
        int refusals = 0;
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("add "))) {
                // The text after "add " is split at the tab, which always leaves two parts: "add
                // \t" gives two empty boxes.
                const QStringList boxes = step.mid(4).split(u'\t');
                // A name with "|" should bring up one box. The count is compared with the boxes at
                // the end, so both a missing and a surplus box fail the test.
                if (boxes[0].contains(u'|')) ++refusals;
                w.Type("NameEd", boxes[0]);
                w.Type("LinkEd", boxes[1]);
                w.Click("Button11");
                // The boxes keep their text.
                QCOMPARE(w.Get<QLineEdit>("NameEd")->text(), boxes[0]);
                QCOMPARE(w.Get<QLineEdit>("LinkEd")->text(), boxes[1]);
            } else if (step.startsWith(QLatin1String("select "))) {
                w.SelectRow(step.mid(7).toInt());
                // Checks that the click hit the intended row before a following delete acts on the
                // cursor's row.
                QCOMPARE(w.grid()->Row(), step.mid(7).toInt());
            } else if (step == QLatin1String("delete")) {
                w.Click("Button12");
            } else if (step == QLatin1String("refresh")) {
                w.Click("SetBTN");
            } else {
                // A misspelt step fails the test instead of being passed over.
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(w.VisibleCaptions(), captions);
        QCOMPARE(w.Links(int(links.size())), links);
        QCOMPARE(w.GridRows(), grid);
        QCOMPARE(answerer_.errors, QStringList());
        QCOMPARE(answerer_.boxes.size(), refusals);
    }

    // A refresh hides a button that has no row left but does not clear its stored address: after
    // row 4 is deleted, slot 4 still gives address 4. The next refresh with four data rows
    // overwrites both caption and address and shows the button again.
    void hiddenButtonKeepsItsAddressUntilShownAgain() {
        Window w(Table(4));
        QVERIFY(w.Show());
        w.SelectRow(4);
        w.Click("Button12");
        w.Click("SetBTN");
        QVERIFY(w.Button("b4")->isHidden());
        QCOMPARE(FromCp(w.form().ButtonLinks(4)), Address(4));

        w.Type("NameEd", QStringLiteral("Новый"));
        w.Type("LinkEd", QStringLiteral("http://new.example/"));
        w.Click("Button11");
        w.Click("SetBTN");
        QVERIFY(!w.Button("b4")->isHidden());
        QCOMPARE(w.Button("b4")->text(), QStringLiteral("Новый"));
        QCOMPARE(FromCp(w.form().ButtonLinks(4)), QStringLiteral("http://new.example/"));
    }

    void typedTextReachesTheCellsInWindows1251_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("nameCell");
        QTest::addColumn<QByteArray>("addressCell");

        QTest::newRow("Cyrillic") << QStringLiteral("Билайн")
                                  << QStringLiteral("http://beeline.ru/")
                                  << QByteArray("\xC1\xE8\xEB\xE0\xE9\xED")
                                  << QByteArray("http://beeline.ru/");
        // Every letter of this address exists in Windows-1251, so it is stored as plain bytes with
        // no percent signs.
        QTest::newRow("a Cyrillic address the code page holds stays as typed")
            << QStringLiteral("Сайт") << QStringLiteral("http://пример.рф/путь")
            << QByteArray("\xD1\xE0\xE9\xF2")
            << QByteArray("http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/\xEF\xF3\xF2\xFC");
        // One character outside the code page changes the form of the whole address: the Cyrillic
        // host turns to punycode although its letters would fit, and the rest becomes
        // percent-encoded UTF-8, as with "ą", U+0105, bytes C4 85, written %C4%85.
        QTest::newRow("an address the code page lacks is stored encoded")
            << QStringLiteral("Сайт") << QStringLiteral("http://пример.рф/ąę?q=Ω")
            << QByteArray("\xD1\xE0\xE9\xF2")
            << QByteArray("http://xn--e1afmkfd.xn--p1ai/%C4%85%C4%99?q=%CE%A9");
        QTest::newRow("a host the code page lacks")
            << QStringLiteral("Польша") << QStringLiteral("https://zażółć.pl/")
            << QByteArray("\xCF\xEE\xEB\xFC\xF8\xE0") << QByteArray("https://xn--za-6ja4f8n1l.pl/");
    }
    void typedTextReachesTheCellsInWindows1251() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QByteArray, nameCell);
        QFETCH(QByteArray, addressCell);

        // Table(0) holds just the header, so the added operator is grid row 1 and button b1.
        Window w(Table(0));
        QVERIFY(w.Show());
        w.Type("NameEd", name);
        w.Type("LinkEd", address);
        w.Click("Button11");
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(0, 1)), nameCell);
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(1, 1)), addressCell);

        // The stored address opens the page the typed one names.
        w.Click("SetBTN");
        w.Click("b1");
        const QString opened = w.browser().requests.back().address;
        // The opened text may be the encoded form of the typed one. Parsing both into a QUrl
        // brings them to one form, so they compare equal when they name the same page.
        QCOMPARE(QUrl::fromUserInput(opened), QUrl::fromUserInput(address));
    }

    // A name the table file cannot carry is refused at the button: nothing reaches the cells,
    // the file or the next start, and the boxes keep the text with the character selected.
    void namesTheFileCannotCarryAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named");  // what the message says of the character
        QTest::addColumn<int>("index");      // the selection in NameEd afterwards
        QTest::addColumn<int>("length");

        // The message counts positions from 1 and the selection from 0: "|" in "Na|me" is position
        // 3 and index 2.
        QTest::newRow("pipe") << QStringLiteral("Na|me") << QStringLiteral("«|» в позиции 3") << 2
                              << 1;
        QTest::newRow("SUB at the start")
            << QStringLiteral("\x1AВерх") << QStringLiteral("U+001A (SUB, конец файла) в позиции 1")
            << 0 << 1;
        QTest::newRow("CR") << QStringLiteral("A\rB")
                            << QStringLiteral("U+000D (CR, возврат каретки) в позиции 2") << 1 << 1;
        QTest::newRow("LF") << QStringLiteral("A\nB")
                            << QStringLiteral("U+000A (LF, перевод строки) в позиции 2") << 1 << 1;
        QTest::newRow("TAB") << QStringLiteral("\tTab")
                             << QStringLiteral("U+0009 (TAB, табуляция) в позиции 1") << 0 << 1;
        QTest::newRow("NUL") << QString(QChar(u'\0')) + u'x'
                             << QStringLiteral("U+0000 (NUL, нулевой символ) в позиции 1") << 0
                             << 1;
        QTest::newRow("a control without a common name")
            << QStringLiteral("ab\x01") << QStringLiteral("U+0001 (SOH) в позиции 3") << 2 << 1;
        QTest::newRow("DEL") << QStringLiteral("x\x7F")
                             << QStringLiteral("U+007F (DEL, удаление) в позиции 2") << 1 << 1;
        // The emoji takes two UTF-16 units, so the selection is 2 long, while the message counts
        // it as one character.
        QTest::newRow("emoji after letters: a pair counts once")
            << QStringLiteral("😀Смайл😀") << QStringLiteral("в позиции 1 символ «😀» (U+1F600)") << 0
            << 2;
        // "Я" is index 0, so the emoji starts at index 1 with length 2 and is reported at position
        // 2.
        QTest::newRow("emoji after a letter")
            << QStringLiteral("Я😀") << QStringLiteral("в позиции 2 символ «😀» (U+1F600)") << 1 << 2;
        QTest::newRow("a letter Windows-1251 lacks")
            << QStringLiteral("Ωmega") << QStringLiteral("в позиции 1 символ «Ω» (U+03A9)") << 0
            << 1;
        // Half of a surrogate pair is no character and cannot be written in a literal, so it is
        // built from its code. The message gives its number without showing it as a symbol.
        QTest::newRow("a lone surrogate")
            << QString(QChar(0xD83D)) + u'x' << QStringLiteral("U+D83D в позиции 1") << 0 << 1;
        // Both the SUB at index 1 and the "|" at index 2 are forbidden; the one nearer the start
        // is named and selected.
        QTest::newRow("the first of several")
            << QStringLiteral("a\x1A|b") << QStringLiteral("U+001A (SUB, конец файла)") << 1 << 1;
    }
    void namesTheFileCannotCarryAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, named);
        QFETCH(int, index);
        QFETCH(int, length);

        Window w(Table(2));
        QVERIFY(w.Show());
        // Taken before the refused click and compared afterwards and again after the restart, so a
        // half-added row would be noticed in either place.
        const QStringList rows = w.GridRows();
        w.Type("LinkEd", QStringLiteral("http://x.example/"));
        // What a paste leaves in the box; keys cannot type control characters.
        auto* nameEd = w.Get<QLineEdit>("NameEd");
        nameEd->setText(name);
        w.Click("Button11");

        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Warning);
        QVERIFY2(answerer_.boxes[0].text.contains(named), qPrintable(answerer_.boxes[0].text));
        // The hint is compared with the program's own function, so its wording can change without
        // touching this test; the text above it must contain the exact description of the
        // character.
        QCOMPARE(answerer_.boxes[0].informativeText, velmora::NameRefusalHint());
        QCOMPARE(w.GridRows(), rows);
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(nameEd->text(), name);
        QCOMPARE(w.Get<QLineEdit>("LinkEd")->text(), QStringLiteral("http://x.example/"));
        QCOMPARE(nameEd->selectionStart(), index);
        QCOMPARE(nameEd->selectionLength(), length);

        // Closing writes the table, so the unchanged file shows that nothing of the refused name
        // was kept for saving.
        QVERIFY(w.form().close());
        QCOMPARE(ReadFile(w.TablePath()), Table(2));
        w.Open();
        QCOMPARE(w.GridRows(), rows);
        QCOMPARE(answerer_.errors, QStringList());
    }

    // An address with a separator, blanks or control characters is stored encoded: the cell,
    // the file and the next start hold one cell, and the button opens the page typed.
    void addressesAreStoredEncoded_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("path");  // of the page the button opens, decoded

        // The separator is written as %7C, so the address stays within one cell when the file is
        // read back.
        QTest::newRow("pipe") << QStringLiteral("http://h.example/p|q")
                              << QByteArray("http://h.example/p%7Cq") << QStringLiteral("/p|q");
        QTest::newRow("pipe at the end")
            << QStringLiteral("http://h.example/p|") << QByteArray("http://h.example/p%7C")
            << QStringLiteral("/p|");
        QTest::newRow("space") << QStringLiteral("http://h.example/a b")
                               << QByteArray("http://h.example/a%20b") << QStringLiteral("/a b");
        QTest::newRow("SUB") << QStringLiteral("http://h.example/\x1Ax")
                             << QByteArray("http://h.example/%1Ax") << QStringLiteral("/\x1Ax");
        // Raw line ends would break the row in two in the file; %0D%0A keeps it on one line.
        QTest::newRow("CR LF") << QStringLiteral("http://h.example/a\r\nb")
                               << QByteArray("http://h.example/a%0D%0Ab")
                               << QStringLiteral("/a\r\nb");
        QTest::newRow("TAB") << QStringLiteral("http://h.example/a\tb")
                             << QByteArray("http://h.example/a%09b") << QStringLiteral("/a\tb");
        // Blanks at either end are removed, not encoded, unlike the space inside "a b" above.
        QTest::newRow("blanks around are dropped, as the web view drops them")
            << QStringLiteral("  http://h.example/x \t") << QByteArray("http://h.example/x")
            << QStringLiteral("/x");
        QTest::newRow("emoji") << QStringLiteral("http://h.example/😀")
                               << QByteArray("http://h.example/%F0%9F%98%80")
                               << QStringLiteral("/😀");
        QTest::newRow("emoji with a pipe and a space")
            << QStringLiteral("http://h.example/😀|x y")
            << QByteArray("http://h.example/%F0%9F%98%80%7Cx%20y") << QStringLiteral("/😀|x y");
        // All these letters fit the code page, so just the "|" is encoded and the rest stays as
        // raw bytes: E0, then "%7C", then E1. The "%" also ends the hex escape in the literal; a
        // hex digit in its place would be taken into it.
        QTest::newRow("Cyrillic with a pipe stays Windows-1251")
            << QStringLiteral("http://пример.рф/а|б")
            << QByteArray("http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/\xE0%7C\xE1")
            << QStringLiteral("/а|б");
    }
    void addressesAreStoredEncoded() {
        QFETCH(QString, address);
        QFETCH(QByteArray, cell);
        QFETCH(QString, path);

        // One operator is there already, so the new one is grid row 2 and button b2.
        Window w(Table(1));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Имя"));
        // Set directly, since some of these addresses hold control characters or emoji that Type
        // cannot send.
        w.Get<QLineEdit>("LinkEd")->setText(address);
        w.Click("Button11");
        QCOMPARE(answerer_.boxes.size(), 0);
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(w.grid()->Cells(0, 2), Cp(QStringLiteral("Имя")));
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(1, 2)), cell);
        QCOMPARE(w.grid()->Cells(2, 2), std::string());
        QCOMPARE(w.Get<QLineEdit>("LinkEd")->text(), address);

        w.Click("SetBTN");
        w.Click("b2");
        // Parses the recorded address with the web view's own conversion, so the checks below are
        // made on the URL the real view would be given.
        const QUrl opened =
            velmora::WebView::UrlFromAddress(w.browser().requests.back().address.toStdU16String());
        QCOMPARE(opened.scheme(), QStringLiteral("http"));
        QVERIFY(!opened.host().isEmpty());
        // Decoded, the path must equal what was typed: %7C is "|" again. An address encoded twice
        // would give "%7C" here and fail.
        QCOMPARE(opened.path(QUrl::FullyDecoded), path);

        QVERIFY(w.form().close());
        const QByteArray row =
            QByteArray::fromStdString(Cp(QStringLiteral("Имя|"))) + cell + "|\r\n";
        QCOMPARE(ReadFile(w.TablePath()), Table(1) + row);
        w.Open();
        // Three rows again after the restart: a separator or line end saved raw would have split
        // the row into more cells or more rows.
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(1, 2)), cell);
        QCOMPARE(FromCp(w.form().ButtonLinks(2)), FromCp(cell.toStdString()));
    }

    // A one-column grid has no room for an address, so adding widens it to three. The old row
    // stays as an empty header, "||", and the new operator goes below it; both survive a save and
    // a restart.
    void addOnAOneColumnGridWidensItToThree() {
        Window w{QByteArray()};  // an empty dat.fdf leaves a 1 x 1 grid
        QVERIFY(w.Show());
        QCOMPARE(w.grid()->ColCount(), 1);
        w.Type("NameEd", QStringLiteral("Имя"));
        w.Type("LinkEd", QStringLiteral("http://a.example/"));
        w.Click("Button11");
        QCOMPARE(w.grid()->ColCount(), 3);
        QCOMPARE(w.GridRows(), (QStringList{"||", "Имя|http://a.example/|"}));
        w.Click("SetBTN");
        QCOMPARE(w.VisibleCaptions(), QStringList{"Имя"});

        w.form().close();
        QCOMPARE(ReadFile(w.TablePath()),
                 QByteArray("||\r\n") + Cp(QStringLiteral("Имя|http://a.example/|\r\n")).c_str());
        w.Open();
        QCOMPARE(w.VisibleCaptions(), QStringList{"Имя"});
        QCOMPARE(FromCp(w.form().ButtonLinks(1)), QStringLiteral("http://a.example/"));
    }

    void operatorListNavigatesThenShowsPageZero() {
        Window w(Table(2));
        QVERIFY(w.Show());
        w.Click("sButton1");
        QCOMPARE(w.browser().requests.size(), size_t{2});
        QCOMPARE(w.browser().requests[1].address,
                 w.ProgramPath() + QStringLiteral("/html/spisok.htm"));
        // Page 1 was still shown when the request came, so the form navigates first and switches
        // to page 0 afterwards.
        QCOMPARE(w.browser().requests[1].page, 1);
        QCOMPARE(w.pg()->currentIndex(), 0);
    }

    void refusedNavigationShowsTheErrorBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("pageAfter");

        // The refusal is thrown before the switch to page 0, so the settings page stays in front.
        // The operator buttons below are on page 0 already, hence their 0.
        QTest::newRow("operator list: page 1 stays shown")
            << "sButton1" << QStringLiteral("Не удалось открыть адрес «x»")
            << QStringLiteral("Не удалось открыть адрес «x».") << 1;
        QTest::newRow("operator button, letter last")
            << "b1" << QStringLiteral("Отказано") << QStringLiteral("Отказано.") << 0;
        QTest::newRow("anonymous page, point last")
            << "Button7" << QStringLiteral("Отказано.") << QStringLiteral("Отказано.") << 0;
        // A full stop is added when the last character's code is above that of ".", which is 0x2E.
        // ")" is 0x29, so the text stays as it is; the "5" of the next row is 0x35 and gets one.
        QTest::newRow("below the point: no point added")
            << "b2" << QStringLiteral("Отказано (код 5)") << QStringLiteral("Отказано (код 5)")
            << 0;
        QTest::newRow("a point above the last character: added")
            << "b3" << QStringLiteral("Отказано: 5") << QStringLiteral("Отказано: 5.") << 0;
    }
    void refusedNavigationShowsTheErrorBox() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, boxText);
        QFETCH(int, pageAfter);

        Window w(Table(3));
        QVERIFY(w.Show());
        // Set after the window is built, so the start page still loads and the box comes from the
        // click alone.
        w.browser().refusal = message;
        w.Click(qPrintable(button));
        QCOMPARE(answerer_.errors, QStringList{boxText});
        QCOMPARE(w.pg()->currentIndex(), pageAfter);

        // The program goes on.
        w.browser().refusal.reset();
        // A later request goes through as usual, and the error count stays at one.
        w.Click("sButton1");
        QCOMPARE(w.pg()->currentIndex(), 0);
        QCOMPARE(answerer_.errors.size(), 1);
    }

    // The refusal is thrown inside the form's constructor. It has to be caught there and shown as
    // a box; if it escaped, no form would exist and the checks below could not run.
    void refusedStartPageEndsFormCreateWithTheBox() {
        QTemporaryDir dir;
        RecordingBrowser browser;
        browser.refusal = QStringLiteral("Нет страницы");
        TMainForm form(std::filesystem::path(dir.path().toStdString()), &browser);
        QCOMPARE(answerer_.errors, QStringList{"Нет страницы."});
        // Every step before the request ran.
        QCOMPARE(browser.requests.size(), size_t{1});
        QVERIFY(form.smc().Active());
        // The folder holds no dat.fdf, so the default grid shows four buttons: b1 to b4 are
        // visible and b5 to b8 hidden.
        for (int k = 1; k <= 8; ++k) QCOMPARE(form.OperatorButton(k)->isHidden(), k > 4);
    }

    void saveAtCloseWritesTheWholeGrid_data() {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        // A close creates the file even when there was none, with every row of the default grid,
        // the empty header included.
        QTest::newRow("no dat.fdf: five empty rows of three cells")
            << false << QByteArray() << QByteArray("||\r\n||\r\n||\r\n||\r\n||\r\n");
        // The grid is 1 x 1 here, so its single empty cell gives a line with no separator.
        QTest::newRow("an empty dat.fdf: one empty cell")
            << true << QByteArray() << QByteArray("\r\n");
        QTest::newRow("unchanged table, rows beyond eight included")
            << true << Table(10) << Table(10);
        // Line ends may be bare LF, an empty line makes no row, and the last line counts although
        // nothing ends it.
        QTest::newRow("LF line ends become CR LF, an empty line goes")
            << true << QByteArray("h|a|\n\nx|y|\nlast|z|")
            << QByteArray("h|a|\r\nx|y|\r\nlast|z|\r\n");
        // Every row is written with as many cells as the grid has columns: "x" in a grid of three
        // becomes "x||".
        QTest::newRow("short lines get their separators")
            << true << QByteArray("h|a|b\r\nx\r\n") << QByteArray("h|a|b\r\nx||\r\n");
    }
    void saveAtCloseWritesTheWholeGrid() {
        QFETCH(bool, hasFile);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);

        Window w(hasFile ? std::optional<QByteArray>(file) : std::nullopt);
        QVERIFY(w.Show());
        int prompts = 0;
        answerer_.onBox = [&](const velmora::MessageBoxSpec&) { ++prompts; };
        // No box is expected, but an answer is queued so that an unwanted prompt gets one; the
        // count of prompts then fails the test.
        answerer_.answers << QMessageBox::Discard;
        QVERIFY(w.form().close());
        QCOMPARE(ReadFile(w.TablePath()), saved);
        QCOMPARE(prompts, 0);
        QCOMPARE(answerer_.errors, QStringList());
    }

    // The new row goes to the end before row 1 is deleted, so the saved file holds the header,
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

    // An unchanged table is not worth a question even when it cannot be written, so the last row
    // expects no prompt and its retry value plays no part.
    void failedSaveAsksAndKeepsTheOldFile_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("retry");
        QTest::newRow("close without saving") << true << false;
        QTest::newRow("retry once the folder is writable again") << true << true;
        QTest::newRow("unchanged since read: closes without asking") << false << true;
    }
    void failedSaveAsksAndKeepsTheOldFile() {
        QFETCH(bool, edit);
        QFETCH(bool, retry);

        Window w(Table(3));
        QVERIFY(w.Show());
        if (edit) {
            w.SelectRow(2);
            w.Click("Button12");
        } else {
            w.SelectRow(2);  // moving the cursor is no edit
        }

        // QTemporaryDir makes a folder that its owner alone may enter. Group and others need to
        // pass through it, or the unprivileged user could not reach the program folder at all.
        QVERIFY(QFile::setPermissions(w.Root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther;
        // The mode is changed before the file user is switched; afterwards the process would no
        // longer be the folder's owner and could not change it. The restoring code below goes the
        // other way round for the same reason.
        QVERIFY(QFile::setPermissions(w.ProgramPath(), readOnly));
        UnprivilegedFiles unprivileged;
        const QByteArray probe = QFile::encodeName(w.ProgramPath() + QStringLiteral("/probe"));
        // Tries a real write, since the mode alone does not prove that writing fails. When the
        // user could not be switched, or the file can still be created, the case is skipped.
        const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY, 0644);
        if (!unprivileged.Active() || fd >= 0) {
            if (fd >= 0) ::close(fd);
            unprivileged.Restore();
            // Gives the owner write access back so that the temporary folder can be removed.
            QFile::setPermissions(w.ProgramPath(), readOnly | QFileDevice::WriteOwner);
            QSKIP("cannot make the program folder unwritable for this process");
        }

        QStringList prompts;
        // Runs while close() waits for the answer, so with retry the folder becomes writable
        // between the failed save and the second attempt. One prompt in total then means that the
        // second attempt succeeded.
        answerer_.onBox = [&](const velmora::MessageBoxSpec& box) {
            prompts << box.text;
            if (retry) unprivileged.Restore();
            if (retry) QFile::setPermissions(w.ProgramPath(), readOnly | QFileDevice::WriteOwner);
            answerer_.answers << (retry ? QMessageBox::Retry : QMessageBox::Discard);
        };
        QVERIFY(w.form().close());
        // Does nothing if the box handler has restored the user already; in the other cases the
        // mode can be changed back only after this.
        unprivileged.Restore();
        QFile::setPermissions(w.ProgramPath(), readOnly | QFileDevice::WriteOwner);

        QCOMPARE(prompts.size(), edit ? 1 : 0);
        if (edit) {
            QCOMPARE(prompts[0], QStringLiteral("Не удалось сохранить таблицу операторов в файл "
                                                "«%1»: нет прав на запись.")
                                     .arg(w.TablePath()));
        }
        // Operator 2 disappears from the file only when it was deleted and the retry saved the
        // table; in the other two cases the old bytes must remain.
        QByteArray expected = Table(3);
        if (retry && edit)
            expected.replace(Cp(Caption(2) + u'|' + Address(2) + QStringLiteral("|\r\n")).c_str(),
                             "");
        QCOMPARE(ReadFile(w.TablePath()), expected);
        // Hidden files are listed too, so a temporary file left behind by a failed save would be
        // found.
        QCOMPARE(QDir(w.ProgramPath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"dat.fdf"});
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

        // The texts are fragments that the notice puts after a colon, and the question at close
        // must contain the same one.
        const QString folder = QStringLiteral("это папка, а не файл");
        const QString unreadable = QStringLiteral("нет прав на чтение");
        // The agree value matters only with an edit: an unchanged table is closed without the
        // question.
        QTest::newRow("folder, unchanged: no question")
            << "folder" << folder << false << false << false;
        QTest::newRow("folder, edited, not agreed") << "folder" << folder << true << false << false;
        QTest::newRow("FIFO, edited, not agreed")
            << "fifo" << QStringLiteral("это именованный канал (FIFO), а не обычный файл") << true
            << false << false;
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
        // The one row in which the old file may go: the table was edited, the user says yes, and
        // the folder belongs to the user in whose name the files are accessed.
        QTest::newRow("write-only file, edited, agreed: replaced")
            << "writeonly" << unreadable << true << true << true;
    }
    void tableFoundUnreadableAtStart() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QFETCH(bool, edit);
        QFETCH(bool, agree);
        QFETCH(bool, replaced);

        // Starts with no file, because the odd entry has to be put in place first; the Open
        // further down is the start that is tested.
        Window w(std::nullopt);
        const QByteArray path = QFile::encodeName(w.TablePath());
        const bool regular = kind == "unreadable" || kind == "writeonly";
        if (kind == "folder") {
            // The inner folder lets the end of the test tell an untouched folder from one that was
            // removed and made again.
            QVERIFY(QDir().mkpath(w.TablePath() + QStringLiteral("/inner")));
        } else if (kind == "fifo") {
            // Opening a FIFO for reading blocks until somebody writes to it, so a form that opened
            // it before checking its type would hang in Open.
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (kind == "devzero") {
            // Reading this device never ends, and it is reached through a link, so the check has
            // to look at the link's target.
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        } else if (kind == "loop") {
            // The link's target is its own name, so following it fails with ELOOP.
            QCOMPARE(::symlink("dat.fdf", path.constData()), 0);
        } else {
            w.WriteTable(Table(2));
            // Both folders must be open to other users, or the failure would come from the path
            // and not from the mode of the file.
            QCOMPARE(::chmod(QFile::encodeName(w.Root()).constData(), 0755), 0);
            QCOMPARE(::chmod(QFile::encodeName(w.ProgramPath()).constData(), 0755), 0);
            if (kind == "writeonly") {
                // Replacing the file needs write access to its folder, so the unprivileged user is
                // made owner of both the folder and the file.
                QCOMPARE(::chown(QFile::encodeName(w.ProgramPath()).constData(), 65534, 65534), 0);
                QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            }
            // 0200 lets the owner write but not read; 0000 gives nobody access. Root would read
            // both, hence the switch of user below.
            QCOMPARE(::chmod(path.constData(), kind == "writeonly" ? 0200 : 0000), 0);
        }
        std::unique_ptr<UnprivilegedFiles> unprivileged;
        if (regular) {
            unprivileged = std::make_unique<UnprivilegedFiles>();
            if (!unprivileged->Active()) QSKIP("cannot read files as another user");
        }

        w.Open();  // returns at once: nothing that is not a regular file is opened
        QCOMPARE(answerer_.boxes.size(), 0);  // the notice waits for the window
        QVERIFY(w.form().TableUnread());
        // A regular file that cannot be read leaves one row, as an empty file does, while anything
        // else under that name leaves the default five.
        QCOMPARE(w.grid()->RowCount(), regular ? 1 : 5);
        QVERIFY(w.Show());
        // The notice comes from the event loop after the window has appeared, so the check is
        // repeated until it does.
        QTRY_COMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(
            answerer_.boxes[0].text,
            QStringLiteral("Файл таблицы операторов «%1» есть, но прочитать его не удалось: %2.")
                .arg(w.TablePath(), cause));
        // Once: the window shown again says nothing more.
        w.form().hide();
        QVERIFY(w.Show());
        // Gives a second notice time to appear; checked at once, the count would pass even if one
        // were on its way.
        QTest::qWait(50);
        QCOMPARE(answerer_.boxes.size(), 1);

        if (edit) {
            w.Type("NameEd", QStringLiteral("Новый"));
            w.Type("LinkEd", QStringLiteral("http://new.example/"));
            w.Click("Button11");
        }
        // Used when an edit brings up the question; without an edit close() asks nothing.
        answerer_.answers << (agree ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(w.form().close());
        // Ends the unprivileged access before the checks, as the file with mode 0000 could not be
        // read otherwise.
        unprivileged.reset();

        QCOMPARE(answerer_.boxes.size(), edit ? 2 : 1);
        if (edit) {
            const velmora::MessageBoxSpec& question = answerer_.boxes[1];
            QVERIFY2(question.text.contains(QStringLiteral("«%1»").arg(w.TablePath())),
                     qPrintable(question.text));
            QVERIFY2(question.text.contains(cause), qPrintable(question.text));
            // No is the default, so pressing Enter out of habit does not replace a file the
            // program could not read.
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        struct stat st {};
        // lstat looks at the link itself; stat would follow it to the device, and would fail on
        // the loop.
        QCOMPARE(::lstat(path.constData(), &st), 0);
        if (kind == "folder") {
            QVERIFY(S_ISDIR(st.st_mode));
            QVERIFY(QFileInfo::exists(w.TablePath() + QStringLiteral("/inner")));
        } else if (kind == "fifo") {
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (kind == "devzero" || kind == "loop") {
            QVERIFY(S_ISLNK(st.st_mode));
            // symLinkTarget gives an absolute path, so the link to its own name reads as the full
            // path of the table.
            QCOMPARE(QFile::symLinkTarget(w.TablePath()),
                     kind == "loop" ? w.TablePath() : QStringLiteral("/dev/zero"));
        } else if (replaced) {
            // The grid had one cell and was widened by the add, so the new file starts with an
            // empty header row.
            QCOMPARE(ReadFile(w.TablePath()),
                     QByteArray("||\r\n") +
                         Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str());
        } else {
            QCOMPARE(ReadFile(w.TablePath()), Table(2));
        }
        QCOMPARE(answerer_.errors, QStringList());
    }

    void saveFailureCauses_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("remedy");

        // EACCES and EPERM lead to the same words and the same advice, as ENOSPC and EDQUOT do
        // below.
        QTest::newRow("no permission")
            << EACCES << QStringLiteral("нет прав на запись")
            << QStringLiteral(" (например, разрешив запись в файл и его папку)");
        QTest::newRow("not permitted")
            << EPERM << QStringLiteral("нет прав на запись")
            << QStringLiteral(" (например, разрешив запись в файл и его папку)");
        QTest::newRow("no space") << ENOSPC << QStringLiteral("на диске нет свободного места")
                                  << QStringLiteral(" (например, освободив место на диске)");
        QTest::newRow("quota") << EDQUOT << QStringLiteral("на диске нет свободного места")
                               << QStringLiteral(" (например, освободив место на диске)");
        QTest::newRow("file too large")
            << EFBIG << QStringLiteral("файл слишком велик")
            << QStringLiteral(" (например, сняв ограничение на размер файлов)");
        QTest::newRow("read-only file system")
            << EROFS << QStringLiteral("файловая система доступна только для чтения")
            << QStringLiteral(" (например, подключив диск для записи)");
        // From here on no remedy is expected: the empty string means the box gives no example of
        // what to do.
        QTest::newRow("symlink loop")
            << ELOOP << QStringLiteral("символические ссылки на него замкнуты в круг") << QString();
        QTest::newRow("a folder in its place")
            << EISDIR << QStringLiteral("на месте файла папка") << QString();
        QTest::newRow("I/O error") << EIO << QStringLiteral("ошибка ввода-вывода") << QString();
        // The expected text stops at the opening bracket because what follows may differ between
        // systems; the test therefore compares the start of the cause, not all of it.
        QTest::newRow("anything else names its number")
            << EXDEV << QStringLiteral("системная ошибка %1 (").arg(EXDEV) << QString();
    }
    void saveFailureCauses() {
        QFETCH(int, code);
        QFETCH(QString, cause);
        QFETCH(QString, remedy);
        const std::error_code error(code, std::generic_category());
        QVERIFY2(velmora::SaveFailureCause(error).startsWith(cause),
                 qPrintable(velmora::SaveFailureCause(error)));
        QCOMPARE(velmora::SaveFailureRemedy(error), remedy);
    }

    // A real "file too large": the save box names it and suggests its remedy.
    void saveBoxNamesTheCause() {
        Window w(Table(3));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Новый"));
        w.Click("Button11");

        {
            // The table is far longer than 16 bytes, so the write itself fails with "file too
            // large" although the folder is writable.
            velmora::FileSizeLimit limit(16);
            QVERIFY(limit.active());
            // Lifted as soon as the box comes up, when the save has already failed, so nothing
            // written later meets the limit.
            answerer_.onBox = [&](const velmora::MessageBoxSpec&) { limit.Lift(); };
            answerer_.answers << QMessageBox::Discard;
            QVERIFY(w.form().close());
            // The handler refers to limit, which ends with this block, so it must not stay behind.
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
        // A save that stopped halfway has not touched the old table, and the folder listing below
        // shows that no partial file is left beside it.
        QCOMPARE(ReadFile(w.TablePath()), Table(3));
        QCOMPARE(QDir(w.ProgramPath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"dat.fdf"});
    }

    // The session's request to save before logout writes the table and leaves the window open;
    // an unread dat.fdf is left to the question at close.
    void sessionCommitSavesWithoutClosing_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("table read") << false;
        QTest::newRow("a FIFO stays a FIFO") << true;
    }
    void sessionCommitSavesWithoutClosing() {
        QFETCH(bool, fifo);
        // For the FIFO case the window first opens with no file, since the folder exists only once
        // Window is built. The FIFO is then made and the form opened again to find it.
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
        // The file is checked right afterwards without waiting, so the save must be finished when
        // the emit returns.
        EmitCommitDataRequest();
        QVERIFY(w.form().isVisible());
        struct stat st {};
        QCOMPARE(::lstat(path.constData(), &st), 0);
        if (fifo) {
            // The edited table is not written over an entry that was never read; only the question
            // at close may allow that, and the session request does not ask it.
            QVERIFY(S_ISFIFO(st.st_mode));
        } else {
            QCOMPARE(ReadFile(w.TablePath()),
                     Table(1) + Cp(QStringLiteral("Новый|http://new.example/|\r\n")).c_str());
        }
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
        // The click below does not return while the about box is open, so the signal is timed to
        // arrive from inside the box's own event loop.
        QTimer::singleShot(200, [] { ::kill(::getpid(), SIGTERM); });
        w.Click("Button9");  // returns once the signal has closed the box
        QVERIFY(!w.form().isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The edit is in the file, so the signal led through the normal close with its save and
        // did not just end the process.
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
            const QString& text = content.text;
            prompts << text;
            // A real modal box, as the user would have it: the signals arrive while it waits.
            QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Discard);
            // SIGINT and SIGHUP arrive at 50 ms, while the box waits. At 300 ms its visibility is
            // noted before it is closed, so stillOpen is false if one of the signals had dismissed
            // it.
            QTimer::singleShot(50, [] {
                ::kill(::getpid(), SIGINT);
                ::kill(::getpid(), SIGHUP);
            });
            QTimer::singleShot(300, &box, [&] {
                stillOpen = box.isVisible();
                box.done(QMessageBox::Discard);
            });
            // Runs a nested event loop, so the two timers fire while the program's close is still
            // waiting for the answer.
            box.exec();
            answerer_.answers << QMessageBox::Discard;
        };
        ::kill(::getpid(), SIGTERM);
        // The signal is handled from the event loop, not inside kill, so the test has to let the
        // loop run until the window has gone.
        QTRY_VERIFY(!w.form().isVisible());
        QVERIFY(stillOpen);
        // One prompt for three signals: the repeated ones started no second close and no second
        // save.
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].contains(QStringLiteral("папка файла не найдена")),
                 qPrintable(prompts[0]));
    }

    void windowLayout() {
        Window w(Table(8));
        QVERIFY(w.Show());
        TMainForm& form = w.form();

        QCOMPARE(form.windowTitle(), QStringLiteral("Velmora"));
        // Equal minimum and maximum sizes fix the window's size, which the exact positions below
        // depend on.
        QCOMPARE(form.size(), QSize(819, 641));
        QCOMPARE(form.minimumSize(), QSize(819, 641));
        QCOMPARE(form.maximumSize(), QSize(819, 641));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.font().pointSize(), 8);
        const QPoint centre = form.screen()->availableGeometry().center();
        // Allows up to 40 pixels, horizontal and vertical offsets added together, as frames and
        // window managers shift the window a little.
        QVERIFY2((form.frameGeometry().center() - centre).manhattanLength() <= 40,
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(form.frameGeometry().x())
                                .arg(form.frameGeometry().y())));

        QTabWidget* pg = w.pg();
        QCOMPARE(pg->geometry(), form.rect());
        QCOMPARE(pg->count(), 2);
        QCOMPARE(pg->widget(0), w.Get("sTabSheet1"));
        QCOMPARE(pg->widget(1), w.Get("sTabSheet3"));
        QCOMPARE(pg->tabText(0), QStringLiteral("Через Интернет (сайты сотовых операторов)"));
        QCOMPARE(pg->tabText(1), QStringLiteral("Настройки"));

        // Page 0: Panel1 at the bottom, 47 high; Panel2 above it with wb inside a 6-pixel border.
        const QRect page = w.Get("sTabSheet1")->rect();
        // Positions are worked out from the real page size, since the height of the tab bar
        // depends on the style. Panel1 takes the lowest 47 pixels and Panel2 the rest.
        QCOMPARE(w.Get("Panel1")->geometry(), QRect(0, page.height() - 47, page.width(), 47));
        QCOMPARE(w.Get("Panel2")->geometry(), QRect(0, 0, page.width(), page.height() - 47));
        QCOMPARE(w.Get("wb")->geometry(), w.Get("Panel2")->rect().adjusted(6, 6, -6, -6));
        QCOMPARE(w.Get("Panel2")->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(w.Get("Panel2")->autoFillBackground());

        // Geometry is relative to the named parent. A null text means that the text is not checked
        // here, while "" means that the box must be empty.
        struct Control {
            const char* name;
            const char* parent;
            QRect geometry;
            const char* text;
        };
        const Control controls[] = {
            {"b1", "Panel1", {8, 14, 65, 25}, nullptr},
            {"b2", "Panel1", {81, 14, 75, 25}, nullptr},
            {"b3", "Panel1", {162, 14, 75, 25}, nullptr},
            {"b4", "Panel1", {242, 14, 75, 25}, nullptr},
            {"b5", "Panel1", {323, 14, 75, 25}, nullptr},
            {"b6", "Panel1", {403, 14, 73, 25}, nullptr},
            {"b7", "Panel1", {483, 14, 73, 25}, nullptr},
            {"b8", "Panel1", {563, 14, 73, 25}, nullptr},
            {"Button7", "Panel1", {731, 14, 64, 24}, "Анонимно"},
            {"Label1", "sTabSheet3", {488, 200, 117, 13}, "Настройки операторов"},
            {"mStrGrid", "sTabSheet3", {360, 224, 433, 145}, nullptr},
            {"NameEd", "sTabSheet3", {360, 384, 121, 21}, ""},
            {"LinkEd", "sTabSheet3", {488, 384, 177, 21}, ""},
            {"Button11", "sTabSheet3", {674, 381, 57, 25}, "Добавить"},
            {"Button12", "sTabSheet3", {738, 381, 57, 25}, "Удалить"},
            {"SetBTN", "sTabSheet3", {480, 440, 217, 25}, "Обновить данные"},
            {"sLabel1",
             "sTabSheet3",
             {416, 488, 341, 39},
             "Для ввода дополнительных адресов по отправке СМС необходимо\n"
             "- ввести в перове поле название кнопки не более 8 символов\n"
             "- ввести адрес в Интернете для выхода по нажатию кнопки"},
            {"glGroupBox1", "sTabSheet3", {40, 152, 273, 257}, nullptr},
            {"Button9", "glGroupBox1", {75, 87, 145, 25}, "О программе"},
            {"sButton1", "glGroupBox1", {80, 216, 137, 25}, "Список операторов"},
            {"sWebLabel1", "sTabSheet3", {155, 587, 471, 13}, nullptr},
        };
        for (const Control& c : controls) {
            QWidget* widget = w.Get(c.name);
            QVERIFY2(widget != nullptr, c.name);
            QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
            // Only labels with a checked text may be larger than the design; their corner must
            // match and the whole text must fit. All other controls must match the design's
            // geometry exactly.
            if (auto* label = qobject_cast<QLabel*>(widget); label && c.text != nullptr) {
                // Labels grow with a font wider than the design's, from the same corner.
                QCOMPARE(widget->pos(), c.geometry.topLeft());
                QVERIFY2(widget->width() >= c.geometry.width() &&
                             widget->height() >= c.geometry.height(),
                         c.name);
                QVERIFY2(widget->width() >= label->sizeHint().width() &&
                             widget->height() >= label->sizeHint().height(),
                         c.name);
            } else {
                QCOMPARE(widget->geometry(), c.geometry);
            }
            if (c.text == nullptr) continue;
            QString text;
            // At most one of these casts succeeds. For another kind of widget the text stays empty
            // and the comparison would fail, so such a control needs a null text in the table.
            if (auto* b = qobject_cast<QPushButton*>(widget)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
            if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->text();
            QCOMPARE(text, QString::fromUtf8(c.text));
        }
        QCOMPARE(w.Get<velmora::TglGroupBox>("glGroupBox1")->title(), QStringLiteral("Настройки "));

        for (const char* name : {"NameEd", "LinkEd", "mStrGrid"}) {
            QCOMPARE(w.Get(name)->palette().color(QPalette::Base), QColor(234, 234, 234));
        }
        QCOMPARE(w.Get("sLabel1")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QCOMPARE(w.Get("sWebLabel1")->palette().color(QPalette::WindowText), QColor(Qt::white));

        // With no default button, Enter in an edit box presses nothing, so an operator is not
        // added or deleted by accident.
        for (QPushButton* b : form.findChildren<QPushButton*>()) {
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        }

        velmora::StrGridView* grid = w.grid();
        QCOMPARE(grid->ColCount(), 3);
        QCOMPARE(grid->FixedCols(), 0);
        QCOMPARE(grid->FixedRows(), 1);
        QCOMPARE(grid->columnWidth(0), 125);
        QCOMPARE(grid->columnWidth(1), 238);
        QCOMPARE(grid->columnWidth(2), 64);
        QCOMPARE(grid->rowHeight(1), 16);
        QCOMPARE(grid->grid().KeyType(), velmora::soString);
        QCOMPARE(grid->grid().KeyPos(), 1);
        QCOMPARE(grid->grid().KeyLen(), 2147483647);
        QCOMPARE(grid->grid().UseFixed(), velmora::hfNot);
        QCOMPARE(grid->grid().SearchSubstring(), false);
    }

    void defaultGridWithoutAFile() {
        Window w(std::nullopt);
        QCOMPARE(w.grid()->ColCount(), 3);
        QCOMPARE(w.grid()->RowCount(), 5);
        QCOMPARE(w.grid()->FixedRows(), 1);
        QCOMPARE(w.grid()->FixedCols(), 0);
    }

    void tabOrder_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");
        // The order follows the focus chain, not the positions: Button7 comes before b7 although
        // it stands to the right of b8.
        QTest::newRow("Panel1") << 0 << QStringList{"b1", "b2",      "b3", "b4", "b5",
                                                    "b6", "Button7", "b7", "b8"};
        QTest::newRow("settings page")
            << 1 << QStringList{"Button9", "sButton1", "mStrGrid", "Button11",
                                "NameEd",  "LinkEd",   "Button12", "SetBTN"};
    }
    void tabOrder() {
        QFETCH(int, page);
        QFETCH(QStringList, order);

        // Eight operators show all eight buttons; a hidden one would be left out of the walk and
        // the order would not match.
        Window w(Table(8));
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(page);
        // The widgets Tab reaches, in the order it reaches them (as focusNextPrevChild walks
        // the chain), from the first one on. Walking the chain needs no active window, which
        // other programs on a shared test display may take away.
        QWidget* first = w.Get(qPrintable(order.front()));
        QStringList reached{first->objectName()};
        // The chain is a ring through the whole window. The walk ends when it is back at the start
        // or has as many names as expected, so a missing widget gives a shorter list instead of an
        // endless loop.
        for (QWidget* next = first->nextInFocusChain();
             next != first && reached.size() < order.size(); next = next->nextInFocusChain()) {
            // isVisibleTo leaves out the widgets of the page that is not in front, which are part
            // of the same chain.
            if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
                next->isVisibleTo(&w.form())) {
                reached << next->objectName();
            }
        }
        QCOMPARE(reached, order);
    }

    void aboutBoxIsModal() {
        Window w(Table(1));
        QVERIFY(w.Show());
        QString title;
        QString version;
        bool modal = false;
        QTimer poll;
        poll.setInterval(10);
        // The click on Button9 returns only after the box has closed, so the box is examined from
        // this timer, which fires inside the box's event loop. It ticks until the box is the
        // active modal widget, copies what the checks need, since the box may be gone afterwards,
        // and closes it.
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<velmora::AboutBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            poll.stop();
            title = box->windowTitle();
            version = box->VersionText();
            modal = box->isModal();
            box->accept();
        });
        poll.start();
        w.Click("Button9");
        QVERIFY(!poll.isActive());  // the click returned after the box was closed
        QCOMPARE(title, QStringLiteral("О программе Velmora"));
        QCOMPARE(version, QStringLiteral("Версия " VELMORA_VERSION));
        QVERIFY(modal);
    }

    void linkLabelOpensTheMakersSite() {
        Window w(Table(1));
        QVERIFY(w.Show());
        auto* label = w.Get<velmora::LinkLabel>("sWebLabel1");
        QCOMPARE(label->toolTip(), QStringLiteral("ПОсетить сайт автора."));
        QCOMPARE(label->url(), QUrl(QStringLiteral(VELMORA_MAKER_URL)));
        QVERIFY(!label->text().isEmpty());

        // Takes over URLs of the label's scheme, so the click is recorded here and no real browser
        // is started. Release comes before the comparison, which may leave the function early.
        velmora::UrlSink sink({label->url().scheme()});
        w.pg()->setCurrentIndex(1);
        QTest::mouseClick(label, Qt::LeftButton);
        sink.Release();
        QCOMPARE(sink.urls, QList<QUrl>{label->url()});
    }

private:
    // Catches the message and error boxes of the program, so the tests neither wait for a user nor
    // miss a box. Its lists are read by nearly every test and emptied by init.
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) {
    // Sets up the web engine's environment before QApplication exists, as variables set later may
    // not be seen.
    velmora::PrepareWebEngineEnvironment();
    // Without any display server Qt could not start a window, so the offscreen platform is chosen.
    // A platform the caller has set is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // Sends Qt's standard paths to separate test locations, so a run does not touch the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // A fresh web profile for each run. It is declared after app and before test, so it is removed
    // after the test object has gone and while the application still exists.
    QTemporaryDir profile;
    velmora::WebView::SetProfileStoragePath(profile.path());
    OsnovnTest test;
    // Returns the number of failed tests, so the exit status is 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "osnovn_test.moc"
