#pragma once

// What the main window's test programs share: table files as the program writes them, a
// browser that only records what it is asked to open, a program folder with a window on it,
// the session's logout request, file access as an unprivileged user, and main().
//
//   Window w(Table(3));          // a program folder whose dat.fdf holds three operators
//   w.Show();
//   w.Type("NameEd", "Новый");   // typed as a Russian layout sends it
//   w.Click("Button11");         // on the button's page, as a user clicks
//   w.GridRows()                 // -> "Кнопка|Адрес|", "Оператор1|http://op1.example/sms|", ...

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/window/osnovn.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"
#include "platform/system/webengineenv.h"
#include "platform/web/browser.h"
#include "platform/web/webview.h"
#include "platform/widgets/strgridview.h"
#include "testsupport.h"

namespace velmora::windowtest {

using velmora::TMainForm;

inline std::string Cp(const QString& text) { return velmora::Utf16ToCp1251(text.toStdU16String()); }

inline QString FromCp(const std::string& bytes) {
    return QString::fromStdU16String(velmora::Cp1251ToUtf16(bytes));
}

inline QString Caption(int i) { return QStringLiteral("Оператор%1").arg(i); }
inline QString Address(int i) { return QStringLiteral("http://op%1.example/sms").arg(i); }

// dat.fdf as the program writes it: a header row, then n operators.
inline QByteArray Table(int n) {
    std::string t = Cp(QStringLiteral("Кнопка|Адрес|\r\n"));
    for (int i = 1; i <= n; ++i) t += Cp(Caption(i) + u'|' + Address(i) + QStringLiteral("|\r\n"));
    return QByteArray::fromStdString(t);
}

inline QStringList Captions(int n) {
    QStringList list;
    for (int i = 1; i <= n; ++i) list << Caption(i);
    return list;
}

inline QStringList Addresses(int n) {
    QStringList list;
    for (int i = 1; i <= n; ++i) list << Address(i);
    return list;
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// The file's inode, 0 when it cannot be looked at: a file the program rewrites gets a new one.
inline ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What another program does to dat.fdf while the window is open, as the table's file rules
// tell changes apart (size, modification time, identity):
//   "rewrite"  Table(5) written into the same file (same inode, longer)
//   "resize"   the same, its modification time then set back (only the size differs)
//   "replace"  a file of the same size and modification time renamed over it (a new inode)
//   "touch"    only the modification time moves on, one second
//   "remove"   the file is removed
//   "create"   Table(2) where there was no file
// Returns false when the change could not be made.
inline bool ChangeTableElsewhere(const QString& path, const QString& how) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    const auto write = [](const QString& to, const QByteArray& bytes) {
        QFile f(to);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    if (how == "rewrite") return exists && write(path, Table(5));
    if (how == "resize") {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        return exists && write(path, Table(5)) &&
               ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
    }
    if (how == "create") return !exists && write(path, Table(2));
    if (how == "remove") return exists && ::unlink(name.constData()) == 0;
    if (how == "touch") {
        const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
        return exists && ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
    }
    if (how == "replace") {
        QByteArray bytes = ReadFile(path);
        bytes.replace("op1.", "op9.");
        const QString temp = path + QStringLiteral(".new");
        const QByteArray tempName = QFile::encodeName(temp);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        return exists && write(temp, bytes) &&
               ::utimensat(AT_FDCWD, tempName.constData(), times, 0) == 0 &&
               ::rename(tempName.constData(), name.constData()) == 0;
    }
    return false;
}

// The files of folder (hidden ones too), without the contacts' and the texts' files that the
// window keeps beside dat.fdf: what the operator table's saves leave there.
inline QStringList OperatorTableFolder(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("contacts.fdf"));
    files.removeAll(QStringLiteral("texts.fdf"));
    files.removeAll(QStringLiteral("journal.fdf"));
    return files;
}

class RecordingBrowser final : public velmora::Browser {
public:
    struct Request {
        QString address;
        int page;  // the page pg showed when the request came, -1 before the window existed
    };

    void Navigate(const std::u16string& address) override {
        requests.push_back({QString::fromStdU16String(address), pg ? pg->currentIndex() : -1});
        if (refusal) throw std::runtime_error(refusal->toStdString());
    }

    std::vector<Request> requests;
    QTabWidget* pg = nullptr;
    std::optional<QString> refusal;  // the error thrown while set
};

// A program folder with an optional dat.fdf and a window on it.
class Window {
public:
    explicit Window(const std::optional<QByteArray>& table) {
        dir_.setAutoRemove(true);
        program_ = dir_.path() + QStringLiteral("/program");
        QDir().mkpath(program_);
        if (table) WriteTable(*table);
        Open();
    }

    void WriteTable(const QByteArray& bytes) const {
        QFile f(TablePath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }

    void Open() {
        form_.reset();
        browser_.pg = nullptr;
        form_ =
            std::make_unique<TMainForm>(std::filesystem::path(program_.toStdString()), &browser_);
        browser_.pg = pg();
    }

    // Shows the window and waits until it is on screen, as input needs.
    bool Show() const {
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
        return form_->findChild<W*>(QString::fromLatin1(name));
    }
    QTabWidget* pg() const { return Get<QTabWidget>("pg"); }
    velmora::StrGridView* view() const { return Get<velmora::StrGridView>("mStrGrid"); }
    // The table the view shows.
    const velmora::TmStrGrid* grid() const { return &view()->gridModel()->grid(); }
    QPushButton* Button(const char* name) const { return Get<QPushButton>(name); }

    // Clicks a button of either page the way a user does: on its page.
    void Click(const char* name) const {
        QPushButton* button = Button(name);
        pg()->setCurrentWidget(Get("sTabSheet3")->isAncestorOf(button) ? Get("sTabSheet3")
                                                                       : Get("sTabSheet1"));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void Type(const char* edit, const QString& text) const {
        pg()->setCurrentIndex(1);
        auto* box = Get<QLineEdit>(edit);
        box->clear();
        box->setFocus();
        // keyClicks takes Latin-1 only; a Russian layout sends key events carrying the letter.
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    void SelectRow(int row) const {
        pg()->setCurrentIndex(1);
        velmora::StrGridView* g = view();
        const QModelIndex index = g->model()->index(row, 0);
        g->scrollTo(index);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
    }

    // Captions of the visible operator buttons, b1 on; stops at the first hidden one.
    QStringList VisibleCaptions() const {
        QStringList list;
        for (int k = 1; k <= 8 && !form_->OperatorButton(k)->isHidden(); ++k) {
            list << form_->OperatorButton(k)->text();
        }
        return list;
    }

    QStringList Links(int count) const {
        QStringList list;
        for (int k = 1; k <= count; ++k) list << FromCp(form_->ButtonLinks(k));
        return list;
    }

    // The grid's rows 0..RowCount-1, each as its ColCount cells joined by "|".
    QStringList GridRows() const {
        QStringList rows;
        const velmora::TmStrGrid* g = grid();
        for (int r = 0; r < g->RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->ColCount(); ++c) cells << FromCp(g->Cells(c, r));
            rows << cells.join(u'|');
        }
        return rows;
    }

private:
    QTemporaryDir dir_;
    QString program_;
    RecordingBrowser browser_;
    std::unique_ptr<TMainForm> form_;
};

// What the desktop session sends before logout. QSessionManager is made only by Qt itself; the
// window's handler takes no arguments and never touches it.
inline void EmitCommitDataRequest() {
    alignas(QSessionManager) unsigned char manager[sizeof(QObject) * 4] = {};
    emit qGuiApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
}

// Makes the calling thread's file accesses those of an unprivileged user until destroyed, so
// that a folder of mode 0555 is really read-only even for a test run as root.
class UnprivilegedFiles {
public:
    UnprivilegedFiles() {
        setfsuid(kNobody);
        active_ = setfsuid(static_cast<uid_t>(-1)) == kNobody;
    }
    ~UnprivilegedFiles() { Restore(); }
    void Restore() {
        if (active_) setfsuid(0);
        active_ = false;
    }
    bool Active() const { return active_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool active_ = false;
};

// main() of a window test program: the engine's environment before QApplication, the
// offscreen platform when there is no display, the name "Velmora", standard paths in test
// mode and a web profile of its own, so that nothing of the user's is touched.
template <class Test>
int RunMainWindowTest(int argc, char** argv) {
    PrepareWebEngineEnvironment();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir profile;
    WebView::SetProfileStoragePath(profile.path());
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// The next file dialog is answered with path, as a user picks it; owner keeps the poll.
inline void AnswerFileDialog(QObject* owner, const QString& path) {
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        // The dialog takes a file of another folder once it has looked at that folder, which
        // it does in the background: until then it would answer with its own name.
        if (dialog->selectedFiles().value(0) != path) {
            dialog->selectFile(path);
            // selectFile leaves the name line alone while it has the focus (as it would the
            // user's typing), which it gets whenever the dialog is activated first.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name != nullptr && name->hasFocus() &&
                dialog->directory() == QFileInfo(path).absoluteDir())
                name->setText(QFileInfo(path).fileName());
            return;
        }
        timer->stop();
        timer->deleteLater();
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

}  // namespace velmora::windowtest
