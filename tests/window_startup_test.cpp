// The main window at start: the operator buttons filled from dat.fdf, the grid as shaped
// without a file, and a refused start page.

#include <QPushButton>

#include "platform/widgets/skinmanager.h"
#include "windowtest.h"

using namespace velmora::windowtest;

// Builds the main form over a program folder that may or may not hold dat.fdf, then checks what
// start-up left in the buttons, the grid and the recording browser. The table test takes its cases
// from the _data function of the same name, matched by column name. The answerer is shared by the
// tests and cleared before each data row, so the error lists compared at the end belong to that
// row alone.
class WindowStartupTest : public QObject {
    Q_OBJECT

private slots:
    void init() { answerer_.Clear(); }

    void startUpFillsButtonsFromRowsOneToEight_data() {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<int>("rowCount");

        // Without a file the grid has five rows, one of them fixed. The four left over still give
        // visible buttons, with empty captions and links.
        const QStringList fourEmpty = {QString(), QString(), QString(), QString()};
        QTest::newRow("no dat.fdf") << false << QByteArray() << fourEmpty << fourEmpty << 5;
        QTest::newRow("empty dat.fdf")
            << true << QByteArray() << QStringList() << QStringList() << 1;
        // The header adds one row, so n = 10 gives 11 grid rows, while captions and links stop at
        // the eight buttons.
        for (int n = 0; n <= 10; ++n) {
            QTest::addRow("%d data rows", n) << true << Table(n) << Captions(std::min(n, 8))
                                             << Addresses(std::min(n, 8)) << n + 1;
        }
        // The first line counts as the header whatever it holds: Alpha gets no button and Beta
        // lands on button 1.
        QTest::newRow("first line is data, LF ends")
            << true << QByteArray("Alpha|http://a.example/|\nBeta|http://b.example/|\n")
            << QStringList{"Beta"} << QStringList{"http://b.example/"} << 2;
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
        // Button numbers start at 1, so three captions leave 4 to 8 to check. isHidden works
        // before the window is shown, when isVisible would be false for shown buttons too.
        for (int k = captions.size() + 1; k <= 8; ++k) {
            QVERIFY2(w.form().OperatorButton(k)->isHidden(), qPrintable(QString::number(k)));
        }
        QCOMPARE(w.Links(int(links.size())), links);
        QCOMPARE(w.grid()->RowCount(), rowCount);
        QCOMPARE(w.pg()->currentIndex(), 0);
        QVERIFY(w.form().smc().Active());
        QCOMPARE(w.browser().requests.size(), size_t{1});
        QCOMPARE(w.browser().requests[0].address,
                 w.ProgramPath() + QStringLiteral("/html/msms.htm"));
        QCOMPARE(answerer_.errors, QStringList());
    }

    void aFolderNamedDatFdfIsNoTable() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dat.fdf")));
        RecordingBrowser browser;
        TMainForm form(std::filesystem::path(dir.path().toStdString()), &browser);
        const velmora::TmStrGrid* grid =
            &form.findChild<velmora::StrGridView*>(QStringLiteral("mStrGrid"))->gridModel()->grid();
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(grid->ColCount(), 3);
        QCOMPARE(grid->FixedRows(), 1);
    }

    void refusedStartPageEndsFormCreateWithTheBox() {
        QTemporaryDir dir;
        RecordingBrowser browser;
        browser.refusal = QStringLiteral("Нет страницы");
        TMainForm form(std::filesystem::path(dir.path().toStdString()), &browser);
        // The box adds a full stop to the browser's words.
        QCOMPARE(answerer_.errors, QStringList{"Нет страницы."});
        // Every step before the request ran.
        QCOMPARE(browser.requests.size(), size_t{1});
        QVERIFY(form.smc().Active());
        // The default grid's four data rows keep buttons 1 to 4; 5 to 8 are hidden.
        for (int k = 1; k <= 8; ++k) QCOMPARE(form.OperatorButton(k)->isHidden(), k > 4);
    }

    void defaultGridWithoutAFile() {
        Window w(std::nullopt);
        QCOMPARE(w.grid()->ColCount(), 3);
        QCOMPARE(w.grid()->RowCount(), 5);
        QCOMPARE(w.grid()->FixedRows(), 1);
        QCOMPARE(w.grid()->FixedCols(), 0);
    }

private:
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return RunMainWindowTest<WindowStartupTest>(argc, argv); }

#include "window_startup_test.moc"
