// Where the program finds its data and keeps its table: the layouts told apart by the files
// present, the user's table seeded from the shipped one and never replaced, and the window
// built on such a layout reading, saving and showing that table.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "app/window/aboutbox.h"
#include "app/window/osnovn.h"
#include "platform/system/datadir.h"
#include "platform/system/webengineenv.h"
#include "platform/web/browser.h"
#include "platform/web/webview.h"
#include "testsupport.h"

namespace velmora {
namespace {

// Missing parent folders are made first, since QFile::open creates a file but not the folders
// above it. Truncate lets a second call on the same path replace the old bytes, which the seeding
// test uses to change a table between two calls.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one, so a check for empty
// bytes also proves that the file is still there.
QByteArray Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Goes through the encoding Qt itself uses for file names, so that a path with Cyrillic folders
// names the same file for Qt and for std::filesystem.
std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Takes the browser's place in the window and only notes each address it is sent, so no page is
// loaded. The form gets a plain pointer to it, so the tests declare it outside the block that
// holds the form and it outlives the form.
class RecordingBrowser final : public Browser {
public:
    void Navigate(const std::u16string& address) override {
        addresses.push_back(QString::fromStdU16String(address));
    }
    QStringList addresses;
};

}  // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name ending in _data, calling it once for each row found there.
class DataDirTest : public QObject {
    Q_OBJECT

private slots:
    void locate_data();
    void locate();
    void seedCopiesOnlyWhenMissing();
    void seedFailsCleanly_data();
    void seedFailsCleanly();
    void dataDirOverride();
    void windowKeepsTableWhereTold();
    void windowShowsShippedTableWhenNoCopyCanBeMade();

private:
    // Serves only the override test; the other tests make their own folder, so files from one
    // cannot change what another finds.
    QTemporaryDir tmp_;
};

// Files under the temporary folder, the executable's folder, its writability -> the layout.
void DataDirTest::locate_data() {
    // The paths are relative to a folder made anew for each row. An empty shipped column means
    // that no shipped table is expected, and a file name ending in a slash asks for a folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("userDir");

    const QString user = QStringLiteral("U/velmora/dat.fdf");
    QTest::newRow("portable, writable: the table beside the program, as before")
        << QStringList{"p/html/msms.htm", "p/dat.fdf"} << "p" << true << "p"
        << "p/dat.fdf"
        << "" << false << "U";
    // Same files as the row above with only the writable flag turned: the table moves to
    // U/velmora/dat.fdf and p/dat.fdf turns from the table in use into the source of the copy.
    QTest::newRow("portable, read-only folder: user's folder, seeded from beside the program")
        << QStringList{"p/html/msms.htm", "p/dat.fdf"} << "p" << false << "p" << user << "p/dat.fdf"
        << false << "U";
    // From usr/bin the pages are found one level up, under usr/share/velmora. No shipped/dat.fdf
    // is created here, yet its path is expected: the pages decide the layout, and the table paths
    // are named whether or not the files exist.
    QTest::newRow("installed: user's folder, even where the folder is writable (root)")
        << QStringList{"usr/bin/velmora", "usr/share/velmora/html/msms.htm"} << "usr/bin" << true
        << "usr/share/velmora" << user << "usr/share/velmora/shipped/dat.fdf" << true << "U";
    QTest::newRow("installed, read-only")
        << QStringList{"usr/share/velmora/html/msms.htm"} << "usr/bin" << false
        << "usr/share/velmora" << user << "usr/share/velmora/shipped/dat.fdf" << true << "U";
    QTest::newRow("pages beside the program win over an installed tree above it")
        << QStringList{"usr/bin/html/msms.htm", "usr/share/velmora/html/msms.htm"} << "usr/bin"
        << true << "usr/bin"
        << "usr/bin/dat.fdf"
        << "" << false << "U";
    QTest::newRow("neither: the program's folder, as before")
        << QStringList{"x/velmora"} << "x" << true << "x"
        << "x/dat.fdf"
        << "" << false << "U";
    // Both places hold a folder with the page's name, so a check for mere existence would pick one
    // of them. The expected result is the same as with no pages at all.
    QTest::newRow("a folder named msms.htm is no page")
        << QStringList{"usr/bin/html/msms.htm/", "usr/share/velmora/html/msms.htm/"} << "usr/bin"
        << true << "usr/bin"
        << "usr/bin/dat.fdf"
        << "" << false << "U";
    // Going one level up from "usr/bin/" must still give usr; cutting the text at its last slash
    // would give usr/bin instead.
    QTest::newRow("installed, executable folder given with a trailing separator")
        << QStringList{"usr/share/velmora/html/msms.htm"} << "usr/bin/" << true
        << "usr/share/velmora" << user << "usr/share/velmora/shipped/dat.fdf" << true << "U";
    // Here the user's folder and the data folder meet: share plus velmora/dat.fdf lies in
    // share/velmora itself. Only the shipped subfolder keeps the source of the copy and the user's
    // table two different files.
    QTest::newRow("installed into ~/.local: the user's table is not the shipped file")
        << QStringList{"share/velmora/html/msms.htm"} << "bin" << true << "share/velmora"
        << "share/velmora/dat.fdf"
        << "share/velmora/shipped/dat.fdf" << true << "share";
    QTest::newRow("folder names with blanks and Cyrillic")
        << QStringList{"мои программы/usr/share/velmora/html/msms.htm"} << "мои программы/usr/bin"
        << true << "мои программы/usr/share/velmora" << user
        << "мои программы/usr/share/velmora/shipped/dat.fdf" << true << "U";
}

void DataDirTest::locate() {
    QFETCH(QStringList, files);
    QFETCH(QString, exeDir);
    QFETCH(bool, writable);
    QFETCH(QString, dataDir);
    QFETCH(QString, table);
    QFETCH(QString, shipped);
    QFETCH(bool, installed);
    QFETCH(QString, userDir);

    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const QString& file : files) {
        if (file.endsWith(u'/')) {
            QVERIFY(root.mkpath(file));
        } else {
            Write(root.filePath(file), "x");
        }
    }
    // Some rows list no file in the executable's folder, so it is made here; mkpath also succeeds
    // where the folder already exists.
    QDir().mkpath(root.filePath(exeDir));
    // An empty expectation stays empty, as joining it to the root would yield the root's own path.
    // Other paths are cleaned, so the results must come without trailing or doubled separators.
    const auto at = [&](const QString& rel) {
        return rel.isEmpty() ? QString() : QDir::cleanPath(root.filePath(rel));
    };
    const ProgramFiles got =
        LocateProgramFiles(root.filePath(exeDir), writable, root.filePath(userDir));
    QCOMPARE(got.dataDir, at(dataDir));
    QCOMPARE(got.tablePath, at(table));
    QCOMPARE(got.shippedTable, at(shipped));
    QCOMPARE(got.installed, installed);
}

void DataDirTest::seedCopiesOnlyWhenMissing() {
    QTemporaryDir dir;
    ProgramFiles files;
    files.shippedTable = dir.filePath("share/dat.fdf");
    files.tablePath = dir.filePath("home/.local/share/velmora/dat.fdf");
    Write(files.shippedTable, "shipped|table|\r\n");
    // Besides leaving the remains of an earlier copy, this makes the table's folder. Seeding has
    // to get past the old .part file, and its bytes must not end up in the table.
    Write(files.tablePath + ".part", "half a copy left by a crash");

    QVERIFY(SeedUserTable(files));
    QCOMPARE(Read(files.tablePath), QByteArray("shipped|table|\r\n"));
    QVERIFY(!QFile::exists(files.tablePath + ".part"));
    QVERIFY(QFileInfo(files.tablePath).isWritable());

    // The user's own table is never replaced, also not by a newer shipped one.
    Write(files.tablePath, "user|table|\r\n");
    Write(files.shippedTable, "newer shipped|table|\r\n");
    // True means that a table is in place, not that a copy was made: this call succeeds and
    // changes nothing.
    QVERIFY(SeedUserTable(files));
    QCOMPARE(Read(files.tablePath), QByteArray("user|table|\r\n"));

    // An empty user table is the user's too.
    Write(files.tablePath, "");
    QVERIFY(SeedUserTable(files));
    QCOMPARE(Read(files.tablePath), QByteArray());
}

void DataDirTest::seedFailsCleanly_data() {
    QTest::addColumn<QString>("shipped");  // relative; empty: no shipped table named
    QTest::addColumn<bool>("writeShipped");
    QTest::addColumn<QString>("blockingFile");  // a file where the table's folder should go
    QTest::newRow("portable, writable: nothing to copy") << "" << false << "";
    QTest::newRow("shipped table missing") << "share/dat.fdf" << false << "";
    QTest::newRow("shipped table is a folder") << "share/dat.fdf/" << false << "";
    // The shipped table is written in this row, so the only thing that can stop the copy is home
    // being a file, under which home/velmora cannot be made.
    QTest::newRow("a file where the user's folder goes") << "share/dat.fdf" << true << "home";
}

void DataDirTest::seedFailsCleanly() {
    QFETCH(QString, shipped);
    QFETCH(bool, writeShipped);
    QFETCH(QString, blockingFile);
    QTemporaryDir dir;
    ProgramFiles files;
    files.tablePath = dir.filePath("home/velmora/dat.fdf");
    if (!shipped.isEmpty()) files.shippedTable = dir.filePath(shipped);
    // The trailing slash in the row makes a folder where the shipped table is expected, so the
    // path exists but there is no file to copy.
    if (shipped.endsWith(u'/')) QVERIFY(QDir().mkpath(files.shippedTable));
    if (writeShipped) Write(files.shippedTable, "shipped|\r\n");
    if (!blockingFile.isEmpty()) Write(dir.filePath(blockingFile), "in the way");

    // Each row must give false and leave neither a table nor a .part file, because a partial table
    // left behind would count as the user's own at the next start and never be replaced.
    QVERIFY(!SeedUserTable(files));
    QVERIFY(!QFileInfo::exists(files.tablePath));
    QVERIFY(!QFileInfo::exists(files.tablePath + ".part"));
    if (!blockingFile.isEmpty())
        QCOMPARE(Read(dir.filePath(blockingFile)), QByteArray("in the way"));
}

void DataDirTest::dataDirOverride() {
    const QString lookedUp = DataDir();
    QCOMPARE(lookedUp, LocateProgramFiles().dataDir);
    SetDataDirOverride(tmp_.path());
    QCOMPARE(DataDir(), tmp_.path());
    QCOMPARE(LocateProgramFiles().dataDir, tmp_.path());
    // An empty path lifts the override. It holds for the whole process, so it is lifted before the
    // tests that follow.
    SetDataDirOverride(QString());
    QCOMPARE(DataDir(), lookedUp);
}

// Pages from the data folder, the table from the user's folder: read at start, written there at
// close, nothing written beside the pages, and the about box names the table.
void DataDirTest::windowKeepsTableWhereTold() {
    QTemporaryDir dir;
    const QString data = dir.filePath("usr/share/velmora");
    const QString table = dir.filePath("дом/.local/share/velmora/dat.fdf");
    Write(data + "/html/msms.htm", "<p>start</p>");
    Write(data + "/dat.fdf", "Shipped|http://shipped.example/|\r\n");
    Write(table, "Header|Address|\r\nMine|http://127.0.0.1:9/mine|\r\n");

    RecordingBrowser browser;
    QString aboutPath;
    QString aboutLabel;
    {
        TMainForm form(ToPath(data), ToPath(table), &browser);
        QCOMPARE(browser.addresses, QStringList{QDir(data).filePath("html/msms.htm")});
        // The header is not counted: link 1 comes from the second line of the file. The shipped
        // table has another address, so reading the wrong file would show here.
        QCOMPARE(form.ButtonLinks(1), std::string("http://127.0.0.1:9/mine"));
        QCOMPARE(form.TablePath(), ToPath(table));

        // Queued before the click because the modal box runs its own event loop, and the click
        // returns only once the box is closed. If no box is open when the timer fires, both
        // strings stay empty and the comparisons after the block fail.
        QTimer::singleShot(0, &form, [&] {
            auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            aboutPath = box->TablePathText();
            aboutLabel = box->findChild<QLabel*>("TablePath")->toolTip();
            box->accept();
        });
        form.Button9Click();
        form.close();
    }
    QCOMPARE(aboutPath, table);
    QCOMPARE(aboutLabel, QDir::toNativeSeparators(table));
    QCOMPARE(Read(table), QByteArray("Header|Address|\r\nMine|http://127.0.0.1:9/mine|\r\n"));
    QCOMPARE(Read(data + "/dat.fdf"), QByteArray("Shipped|http://shipped.example/|\r\n"));
    // Only plain files are listed, so the html folder does not count; any file the window wrote
    // beside the pages would.
    QCOMPARE(QDir(data).entryList(QDir::Files), QStringList{"dat.fdf"});
    // The contacts and the texts live beside the table in use, not beside the shipped one.
    QCOMPARE(QFileInfo(table).dir().entryList({"*.fdf"}, QDir::Files),
             QStringList({"contacts.fdf", "dat.fdf", "texts.fdf"}));
}

// The user's data folder cannot be made (a file where it goes): no copy of the shipped table is
// there, and the buttons are the shipped table's, not four blank ones; the close writes neither
// the shipped table nor anything in the way, and asks nothing of an unchanged table.
void DataDirTest::windowShowsShippedTableWhenNoCopyCanBeMade() {
    QTemporaryDir dir;
    const QString data = dir.filePath("usr/share/velmora");
    const QByteArray shippedBytes = "Header|Address|\r\nShipped|http://127.0.0.1:9/shipped|\r\n";
    Write(data + "/html/msms.htm", "<p>start</p>");
    Write(data + "/shipped/dat.fdf", shippedBytes);
    Write(dir.filePath("home/.local"), "in the way");
    // Called with the folder as not writable. The pages lie one level above usr/bin, so the layout
    // is the installed one and the table belongs under home/.local/share, which the file just
    // written blocks.
    const ProgramFiles files =
        LocateProgramFiles(dir.filePath("usr/bin"), false, dir.filePath("home/.local/share"));
    QVERIFY(files.installed);
    QVERIFY(!SeedUserTable(files));

    BoxAnswerer boxes;
    RecordingBrowser browser;
    {
        TMainForm form(ToPath(files.dataDir), ToPath(files.tablePath), ToPath(files.shippedTable),
                       &browser);
        QCOMPARE(form.OperatorButton(1)->text(), QStringLiteral("Shipped"));
        QVERIFY(!form.OperatorButton(1)->isHidden());
        // The shipped table has a single row after its header, so button 1 is filled and buttons 2
        // to 8 have nothing to show.
        for (int k = 2; k <= 8; ++k) QVERIFY(form.OperatorButton(k)->isHidden());
        QCOMPARE(form.ButtonLinks(1), std::string("http://127.0.0.1:9/shipped"));
        // The path stays the user's although the rows came from the shipped table, so the shipped
        // file does not become the one to save to.
        QCOMPARE(form.TablePath(), ToPath(files.tablePath));
        QVERIFY(!form.TableUnread());
        form.show();
        QVERIFY(form.close());
    }
    QCOMPARE(boxes.boxes.size(), 0);
    QCOMPARE(boxes.errors, QStringList());
    QCOMPARE(Read(files.shippedTable), shippedBytes);
    QCOMPARE(QDir(data + "/shipped").entryList(QDir::Files), QStringList{"dat.fdf"});
    QCOMPARE(Read(dir.filePath("home/.local")), QByteArray("in the way"));
}

}  // namespace velmora

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    // A platform is forced only when nothing names one: with DISPLAY set to :0, or QT_QPA_PLATFORM
    // already chosen, the tests run there. This has to come before QApplication, whose constructor
    // loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Moves the standard writable locations to test folders, away from the real user's settings
    // and data.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir profile;
    // Set before any test builds a window, so the web profile goes to a folder that is removed
    // when main ends.
    velmora::WebView::SetProfileStoragePath(profile.path());
    velmora::DataDirTest test;
    // The result is the number of failed tests, so zero tells the caller that all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "datadir_test.moc"
