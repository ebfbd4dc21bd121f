#pragma once

// Small helpers the Qt test programs share: pages for the test server, a program folder to
// run the window from, a sink for the addresses handed to the system, the answers to the
// program's boxes, and the window tests' main().
//
//   Page("Два", "<p>Вторая</p>")
//     -> <!DOCTYPE html><html><head><meta charset="utf-8"><title>Два</title></head>
//        <body><p>Вторая</p></body></html>
//   Page("Два", "<p>Вторая</p>", "style=\"margin:0\"") -> ... <body style="margin:0"> ...

#include <sys/resource.h>

#include <functional>

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include "platform/boxes/messagebox.h"
#include "platform/system/webengineenv.h"

namespace velmora {

// A UTF-8 page with title and body; bodyAttributes, when given, go into the <body> tag.
QByteArray Page(const char* title, const QByteArray& body, const char* bodyAttributes = "");

// Copies the files (not the subfolders) of from into to, making to first; false on any failure.
bool CopyFolder(const QString& from, const QString& to);

// Writes table to path in the window's table encoding (CP1251), as the program would find it;
// false when the file cannot be written whole.
bool WriteCp1251File(const QString& path, const QString& table);

// Receives what QDesktopServices would hand to the system (a browser, a file manager) for the
// given schemes, from construction until Release() or destruction. The handlers are unset
// before the object goes, also when a test ends early at a failed check.
//
//   UrlSink sink({"mailto", "tel"});   // mailto: and tel: addresses now land in sink.urls
//   sink.Release();                    // nothing more arrives; sink.urls stays as it is
class UrlSink : public QObject {
    Q_OBJECT

public:
    explicit UrlSink(const QStringList& schemes);
    ~UrlSink() override;
    UrlSink(const UrlSink&) = delete;
    UrlSink& operator=(const UrlSink&) = delete;

    // Unsets the handlers: the system's own take the schemes again.
    void Release();

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList schemes_;
};

// Answers every box the program shows while it lives, through the one box hook, so that no
// test waits in a modal loop. An error box is recorded by its text in errors and answered OK;
// every other box is recorded in boxes, onBox runs inside it, and it gets the next of answers,
// or its default once they are used up.
// Boxes that showReal accepts are shown for real instead, for a test that looks at them.
//
//   BoxAnswerer boxes;
//   boxes.answers << QMessageBox::Yes;   // the first question is answered yes
//   window.close();                      // boxes.boxes holds the questions asked meanwhile
class BoxAnswerer {
public:
    BoxAnswerer();
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // Forgets what was recorded, the answers left and the callbacks.
    void Clear();

    QList<MessageBoxSpec> boxes;                          // every box but the error boxes, in order
    QStringList errors;                                   // the error boxes' texts, in order
    QList<QMessageBox::StandardButton> answers;           // the answers to give, then the default
    std::function<void(const MessageBoxSpec&)> onBox;     // runs inside each box it answers
    std::function<bool(const MessageBoxSpec&)> showReal;  // true: show this box for real
};

// A limit on the size of the files the process writes, from construction until Lift() or
// destruction, so that a save runs out of room for real. SIGXFSZ is ignored meanwhile: a write
// past the limit fails (EFBIG) instead of ending the process.
//
//   FileSizeLimit limit(16);   // a 17th byte into any file fails
//   limit.Lift();              // writes succeed again; SIGXFSZ is still ignored
//   // ~FileSizeLimit: the previous limit and SIGXFSZ handler are back
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit took effect.
    bool active() const { return active_; }
    // Restores the previous limit (SIGXFSZ stays ignored until destruction).
    void Lift();

private:
    struct rlimit old_ {};
    void (*old_handler_)(int) = nullptr;
    bool active_ = false;
};

// main() of a window test: the engine's environment before QApplication (it reads it at
// start), the name "Velmora", and standard paths in test mode so that nothing of the user's
// is touched.
template <class Test>
int RunWindowTest(int argc, char** argv) {
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QStandardPaths::setTestModeEnabled(true);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace velmora
