// The settings page: adding and deleting operators through the real controls, what typed
// text becomes in the cells and the file, names refused and addresses encoded, the buttons
// refreshed.

#include <QAbstractItemModelTester>
#include <QMessageBox>
#include <QUrl>

#include "app/operators/cellinput.h"
#include "windowtest.h"

using namespace velmora::windowtest;

// Drives a real window whose dat.fdf starts with a known number of rows and checks each stage that
// an operator passes through. Button11 turns the text of NameEd and LinkEd into a new last grid
// row, Button12 deletes the row under the cursor, and SetBTN copies the rows to the buttons, which
// until then show the old state. Closing the window writes the grid to the file, and Open() reads
// it back as the next start would. Row 0 is the header, so row n feeds button n, up to button
// eight. The tests share nothing but answerer_, which collects the message boxes and errors.
class WindowSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row too, not just once per function, so the exact box
    // counts below never include boxes from an earlier row.
    void init() { answerer_.Clear(); }

    // Each step: "add <name>\t<address>", "select <row>", "delete" or "refresh".
    void settingsPageSequences_data() {
        // The number of operators in the starting file; the header comes on top of it, so 3 gives
        // a grid of four rows.
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("grid");

        // Builds the expected grid as text, cells joined by pipes, with an empty third cell after
        // the last one. The header takes index 0, so grid(4)[2] is the row of operator 2 and the
        // index equals the grid row number.
        auto grid = [](int n) {
            QStringList rows{QStringLiteral("Кнопка|Адрес|")};
            for (int i = 1; i <= n; ++i) rows << Caption(i) + u'|' + Address(i) + u'|';
            return rows;
        };

        QTest::newRow("add shows nothing before the refresh")
            << 3 << QStringList{"add Новый\thttp://new.example/"} << Captions(3) << Addresses(3)
            << (grid(3) << "Новый|http://new.example/|");
        QTest::newRow("add then refresh shows the new button last")
            << 3 << QStringList{"add Новый\thttp://new.example/", "refresh"}
            << (Captions(3) << "Новый") << (Addresses(3) << "http://new.example/")
            << (grid(3) << "Новый|http://new.example/|");
        // The step "add \t" splits into two empty strings. An empty name is not refused: the row
        // is added, and after the refresh its button is visible with no caption.
        QTest::newRow("add with both boxes empty")
            << 2 << QStringList{"add \t", "refresh"} << (Captions(2) << QString())
            << (Addresses(2) << QString()) << (grid(2) << "||");
        // There are eight buttons, so row nine is kept in the grid while the captions and
        // addresses stay those of the first eight.
        QTest::newRow("add to eight rows gets no button")
            << 8 << QStringList{"add Девятый\thttp://nine.example/", "refresh"} << Captions(8)
            << Addresses(8) << (grid(8) << "Девятый|http://nine.example/|");
        // The refused add changes neither grid nor buttons, and settingsPageSequences() expects
        // exactly one message box for it.
        QTest::newRow("a pipe in the name is refused")
            << 1 << QStringList{"add Имя|часть\thttp://x.example/", "refresh"} << Captions(1)
            << Addresses(1) << grid(1);
        // Without operator 2, rows 3 and 4 become rows 2 and 3, so buttons two and three take over
        // their texts and b4 has no row left to show.
        QTest::newRow("delete shifts the buttons left and hides the last")
            << 4 << QStringList{"select 2", "delete", "refresh"}
            << QStringList{Caption(1), Caption(3), Caption(4)}
            << QStringList{Address(1), Address(3), Address(4)}
            << QStringList{grid(4)[0], grid(4)[1], grid(4)[3], grid(4)[4]};
        // The grid loses operator 1 at once, yet all four buttons keep their captions and
        // addresses, because only the refresh copies rows to buttons.
        QTest::newRow("delete before the refresh changes no button")
            << 4 << QStringList{"select 1", "delete"} << Captions(4) << Addresses(4)
            << QStringList{grid(4)[0], grid(4)[2], grid(4)[3], grid(4)[4]};
        // Nine rows less one leave eight, so operator 9, which had no button before, now sits in
        // row 8 and gets the last one.
        QTest::newRow("delete from nine rows moves row nine into slot eight")
            << 9 << QStringList{"select 3", "delete", "refresh"}
            << QStringList{Caption(1), Caption(2), Caption(4), Caption(5),
                           Caption(6), Caption(7), Caption(8), Caption(9)}
            << QStringList{Address(1), Address(2), Address(4), Address(5),
                           Address(6), Address(7), Address(8), Address(9)}
            << [&] {
                   QStringList rows = grid(9);
                   // Index 3 is operator 3, as the header holds index 0.
                   rows.removeAt(3);
                   return rows;
               }();
        // Deleting row 3 moves the cursor up to row 2, the new last row, so the second delete
        // needs no select and removes operator 2. Operator 1 alone remains.
        QTest::newRow("delete the last row with the cursor on it")
            << 3 << QStringList{"select 3", "delete", "delete", "refresh"} << Captions(1)
            << Addresses(1) << grid(1);
        // The last remaining row is emptied, not removed: the grid keeps one row of three blank
        // cells, which reads as "||".
        QTest::newRow("delete down to the header, then the header itself")
            << 1 << QStringList{"select 1", "delete", "select 0", "delete", "refresh"}
            << QStringList() << QStringList() << QStringList{"||"};
        // The new row goes after the remaining ones: operator 2 has moved up to row 1, so the
        // addition lands in row 2, and in button two after the refresh.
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
        // Every edit the page makes keeps the table's model consistent for Qt's checker.
        QAbstractItemModelTester tester(w.view()->gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(w.Show());
        // Counts the names with a pipe, each of which must raise one message box; any further box
        // makes the final comparison fail.
        int refusals = 0;
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("add "))) {
                // Drops the four characters of "add " and splits at the tab. A step needs that tab
                // even when both texts are empty, because boxes[1] is read without a check.
                const QStringList boxes = step.mid(4).split(u'\t');
                if (boxes[0].contains(u'|')) ++refusals;
                w.Type("NameEd", boxes[0]);
                w.Type("LinkEd", boxes[1]);
                w.Click("Button11");
                // The boxes keep their text.
                QCOMPARE(w.Get<QLineEdit>("NameEd")->text(), boxes[0]);
                QCOMPARE(w.Get<QLineEdit>("LinkEd")->text(), boxes[1]);
            } else if (step.startsWith(QLatin1String("select "))) {
                w.SelectRow(step.mid(7).toInt());
                QCOMPARE(w.grid()->Row(), step.mid(7).toInt());
            } else if (step == QLatin1String("delete")) {
                w.Click("Button12");
            } else if (step == QLatin1String("refresh")) {
                w.Click("SetBTN");
            } else {
                // A misspelt step fails the test instead of being skipped, which could let a row
                // pass without doing its work.
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(w.VisibleCaptions(), captions);
        // Compares only as many addresses as the data row lists, since a hidden button still holds
        // its old one; hiddenButtonKeepsItsAddressUntilShownAgain() covers that.
        QCOMPARE(w.Links(int(links.size())), links);
        QCOMPARE(w.GridRows(), grid);
        QCOMPARE(answerer_.errors, QStringList());
        QCOMPARE(answerer_.boxes.size(), refusals);
    }

    // Deleting row 4 and refreshing hides b4 but leaves its stored address alone. The next added
    // row becomes row 4 again, and the refresh then replaces both caption and address.
    void hiddenButtonKeepsItsAddressUntilShownAgain() {
        Window w(Table(4));
        QVERIFY(w.Show());
        w.SelectRow(4);
        w.Click("Button12");
        w.Click("SetBTN");
        // isHidden() tells whether the button itself was hidden; isVisible() would also be false
        // if merely a parent of it were not showing.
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

    // The expected cells are spelled out as bytes, so the check does not lean on the conversion
    // helpers: the capital letter that begins the first name is the single byte C1 in
    // Windows-1251.
    void typedTextReachesTheCellsInWindows1251_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("nameCell");
        QTest::addColumn<QByteArray>("addressCell");

        QTest::newRow("Cyrillic") << QStringLiteral("Билайн")
                                  << QStringLiteral("http://beeline.ru/")
                                  << QByteArray("\xC1\xE8\xEB\xE0\xE9\xED")
                                  << QByteArray("http://beeline.ru/");
        QTest::newRow("a Cyrillic address the code page holds stays as typed")
            << QStringLiteral("Сайт") << QStringLiteral("http://пример.рф/путь")
            << QByteArray("\xD1\xE0\xE9\xF2")
            << QByteArray("http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/\xEF\xF3\xF2\xFC");
        // The host alone would fit the code page, but one missing letter switches the whole
        // address: the host becomes Punycode and the rest percent-encoded UTF-8, so ą turns into
        // %C4%85. The name is converted separately and stays Windows-1251.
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

        Window w(Table(0));
        QVERIFY(w.Show());
        w.Type("NameEd", name);
        w.Type("LinkEd", address);
        w.Click("Button11");
        // Cells takes the column first, then the row; with no operators in the file, the added one
        // is row 1, below the header.
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(0, 1)), nameCell);
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(1, 1)), addressCell);

        // The stored address opens the page the typed one names.
        w.Click("SetBTN");
        w.Click("b1");
        const QString opened = w.browser().requests.back().address;
        // Both sides are parsed before they are compared, because a stored Punycode address
        // differs as text from the typed one while naming the same page.
        QCOMPARE(QUrl::fromUserInput(opened), QUrl::fromUserInput(address));
    }

    // A name the table file cannot carry is refused at the button: nothing reaches the cells,
    // the file or the next start, and the boxes keep the text with the character selected.
    void namesTheFileCannotCarryAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named");  // what the message says of the character
        // Counted from 0 in UTF-16 units, as QLineEdit counts, while the message counts positions
        // from 1: the pipe in "Na|me" is position 3 but index 2.
        QTest::addColumn<int>("index");      // the selection in NameEd afterwards
        QTest::addColumn<int>("length");

        QTest::newRow("pipe") << QStringLiteral("Na|me") << QStringLiteral("«|» в позиции 3") << 2
                              << 1;
        // The letter after the escape is Cyrillic. A hex escape takes in every hex digit that
        // follows, so a Latin A to F in its place would become part of the character code.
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
        QTest::newRow("emoji after letters: a pair counts once")
            << QStringLiteral("😀Смайл😀") << QStringLiteral("в позиции 1 символ «😀» (U+1F600)") << 0
            << 2;
        // The emoji is two UTF-16 units, so the selection starts at 1 and has length 2; a length
        // of 1 would cut the surrogate pair in half.
        QTest::newRow("emoji after a letter")
            << QStringLiteral("Я😀") << QStringLiteral("в позиции 2 символ «😀» (U+1F600)") << 1 << 2;
        QTest::newRow("a letter Windows-1251 lacks")
            << QStringLiteral("Ωmega") << QStringLiteral("в позиции 1 символ «Ω» (U+03A9)") << 0
            << 1;
        // The first half of a surrogate pair followed by x instead of its second half. It forms no
        // character that could be shown, so the message gives just the code.
        QTest::newRow("a lone surrogate")
            << QString(QChar(0xD83D)) + u'x' << QStringLiteral("U+D83D в позиции 1") << 0 << 1;
        // Both SUB at index 1 and the pipe at index 2 are unacceptable; the message and the
        // selection concern the first.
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
        // Taken before the attempt, to be compared both right after the refusal and after the
        // reopening.
        const QStringList rows = w.GridRows();
        w.Type("LinkEd", QStringLiteral("http://x.example/"));
        // What a paste leaves in the box; keys cannot type control characters.
        auto* nameEd = w.Get<QLineEdit>("NameEd");
        nameEd->setText(name);
        w.Click("Button11");

        QCOMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].icon, QMessageBox::Warning);
        QVERIFY2(answerer_.boxes[0].text.contains(named), qPrintable(answerer_.boxes[0].text));
        QCOMPARE(answerer_.boxes[0].informativeText, velmora::NameRefusalHint());
        QCOMPARE(w.GridRows(), rows);
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(nameEd->text(), name);
        QCOMPARE(w.Get<QLineEdit>("LinkEd")->text(), QStringLiteral("http://x.example/"));
        QCOMPARE(nameEd->selectionStart(), index);
        QCOMPARE(nameEd->selectionLength(), length);

        // Closing and reopening proves that the refused name did not reach the file either, which
        // must still equal the original table byte for byte.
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

        // A raw pipe would end the cell when the file is read back, so it is stored as %7C and
        // decoded again when the page is opened.
        QTest::newRow("pipe") << QStringLiteral("http://h.example/p|q")
                              << QByteArray("http://h.example/p%7Cq") << QStringLiteral("/p|q");
        QTest::newRow("pipe at the end")
            << QStringLiteral("http://h.example/p|") << QByteArray("http://h.example/p%7C")
            << QStringLiteral("/p|");
        QTest::newRow("space") << QStringLiteral("http://h.example/a b")
                               << QByteArray("http://h.example/a%20b") << QStringLiteral("/a b");
        QTest::newRow("SUB") << QStringLiteral("http://h.example/\x1Ax")
                             << QByteArray("http://h.example/%1Ax") << QStringLiteral("/\x1Ax");
        QTest::newRow("CR LF") << QStringLiteral("http://h.example/a\r\nb")
                               << QByteArray("http://h.example/a%0D%0Ab")
                               << QStringLiteral("/a\r\nb");
        QTest::newRow("TAB") << QStringLiteral("http://h.example/a\tb")
                             << QByteArray("http://h.example/a%09b") << QStringLiteral("/a\tb");
        QTest::newRow("blanks around are dropped, as the web view drops them")
            << QStringLiteral("  http://h.example/x \t") << QByteArray("http://h.example/x")
            << QStringLiteral("/x");
        QTest::newRow("emoji") << QStringLiteral("http://h.example/😀")
                               << QByteArray("http://h.example/%F0%9F%98%80")
                               << QStringLiteral("/😀");
        QTest::newRow("emoji with a pipe and a space")
            << QStringLiteral("http://h.example/😀|x y")
            << QByteArray("http://h.example/%F0%9F%98%80%7Cx%20y") << QStringLiteral("/😀|x y");
        // All letters fit the code page, so only the pipe is escaped and the host stays in
        // Cyrillic bytes, unlike the emoji rows, where the whole address has to be encoded.
        QTest::newRow("Cyrillic with a pipe stays Windows-1251")
            << QStringLiteral("http://пример.рф/а|б")
            << QByteArray("http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/\xE0%7C\xE1")
            << QStringLiteral("/а|б");
    }
    void addressesAreStoredEncoded() {
        QFETCH(QString, address);
        QFETCH(QByteArray, cell);
        QFETCH(QString, path);

        Window w(Table(1));
        QVERIFY(w.Show());
        w.Type("NameEd", QStringLiteral("Имя"));
        // Set directly, like the refused names, because some rows hold control characters that
        // keys cannot type.
        w.Get<QLineEdit>("LinkEd")->setText(address);
        w.Click("Button11");
        // Unlike a name, an address with such characters is accepted without a message.
        QCOMPARE(answerer_.boxes.size(), 0);
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(w.grid()->Cells(0, 2), Cp(QStringLiteral("Имя")));
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(1, 2)), cell);
        QCOMPARE(w.grid()->Cells(2, 2), std::string());
        QCOMPARE(w.Get<QLineEdit>("LinkEd")->text(), address);

        w.Click("SetBTN");
        w.Click("b2");
        const QUrl opened =
            velmora::WebView::UrlFromAddress(w.browser().requests.back().address.toStdU16String());
        QCOMPARE(opened.scheme(), QStringLiteral("http"));
        QVERIFY(!opened.host().isEmpty());
        // Full decoding turns %7C back into a pipe and %0D%0A into a line break, so the path can
        // be compared with what was typed.
        QCOMPARE(opened.path(QUrl::FullyDecoded), path);

        QVERIFY(w.form().close());
        const QByteArray row =
            QByteArray::fromStdString(Cp(QStringLiteral("Имя|"))) + cell + "|\r\n";
        QCOMPARE(ReadFile(w.TablePath()), Table(1) + row);
        w.Open();
        // Still the header and two operators: a raw line break or separator in the address would
        // have changed how the saved row is split.
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(QByteArray::fromStdString(w.grid()->Cells(1, 2)), cell);
        QCOMPARE(FromCp(w.form().ButtonLinks(2)), FromCp(cell.toStdString()));
    }

    void addOnAOneColumnGridWidensItToThree() {
        // The braces matter: with parentheses this line would declare a function instead of
        // creating a window.
        Window w{QByteArray()};  // an empty dat.fdf leaves a 1 x 1 grid
        QAbstractItemModelTester tester(w.view()->gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(w.Show());
        QCOMPARE(w.grid()->ColCount(), 1);
        w.Type("NameEd", QStringLiteral("Имя"));
        w.Type("LinkEd", QStringLiteral("http://a.example/"));
        w.Click("Button11");
        QCOMPARE(w.grid()->ColCount(), 3);
        // The new operator goes to row 1 even though row 0 is blank, because row 0 counts as the
        // header; widening gives that row three empty cells.
        QCOMPARE(w.GridRows(), (QStringList{"||", "Имя|http://a.example/|"}));
        w.Click("SetBTN");
        QCOMPARE(w.VisibleCaptions(), QStringList{"Имя"});

        w.form().close();
        // The blank header is saved as a line of its own, which keeps the operator in row 1, and
        // so on button one, at the next start.
        QCOMPARE(ReadFile(w.TablePath()),
                 QByteArray("||\r\n") + Cp(QStringLiteral("Имя|http://a.example/|\r\n")).c_str());
        w.Open();
        QCOMPARE(w.VisibleCaptions(), QStringList{"Имя"});
        QCOMPARE(FromCp(w.form().ButtonLinks(1)), QStringLiteral("http://a.example/"));
    }

private:
    // A member rather than a local, so it outlives the Window that each test creates and still
    // answers boxes raised while that window closes.
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return RunMainWindowTest<WindowSettingsTest>(argc, argv); }

#include "window_settings_test.moc"
