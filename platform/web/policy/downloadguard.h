#pragma once

// Downloads a page starts. They go to one folder, the user's download folder, whatever the site
// names: the file name is the last part of the site's name, without control characters, invisible
// format characters (Unicode's Cf: U+200B, U+200E, U+202E, ...) or path separators, and without
// the dots and blanks it starts with, cut to what the file system takes (SafeFileName); the
// question names the file so:
//
//   "../.config/autostart/x.desktop" -> "x.desktop"     "/tmp/x"  -> "x"
//   "..\..\x"                        -> "x"             ".bashrc" -> "bashrc"
//   ". .xsessionrc"                  -> "xsessionrc"    "\u200b.bashrc" -> "bashrc"
//   "a\001b\nc\033[31mred.txt"        -> "abc[31mred.txt"  ""      -> "download"
//   300 bytes of Cyrillic + ".txt"   -> its first letters + ".txt", within the limit
//
// Nothing is written before the user has agreed in a question that names the file, its size,
// the site it comes from and the folder ("Отмена" is the default). The file then gets a name
// that nothing in the folder has yet, so an existing file is never replaced:
//
//   folder holds nothing named "отчёт.pdf"                 -> "отчёт.pdf"
//   folder holds "отчёт.pdf"                               -> "отчёт (1).pdf"
//   folder holds "отчёт.pdf" and "отчёт (1).pdf"           -> "отчёт (2).pdf"
//   "архив.tar.gz" taken                                   -> "архив (1).tar.gz"
//   "README" taken                                         -> "README (1)"
//   a dangling symbolic link or a folder named "a.txt"     -> taken as well: "a (1).txt"
//
// The chosen name is created empty at once, so two downloads never share it; nothing else is
// created but the download folder itself when it is missing. The question is a page's box
// (platform/boxes/pagebox.h): while any page's box is open, further downloads are refused without
// a question. A page whose download the user refused gets no further question until the user
// clicks or types in it or the program opens another address in it (WebPage); its downloads are
// refused meanwhile. When a download has ended the user gets a notice that can open the folder.

#include <QObject>
#include <QString>

#include "platform/boxes/question.h"

class QWebEngineDownloadRequest;
class QWidget;

namespace velmora {

class DownloadGuard : public QObject {
    Q_OBJECT

public:
    // What the question names.
    struct Offer {
        QString fileName;
        qint64 size = -1;  // -1: the site did not say
        QString site;
        QString folder;
    };

    // Boxes are owner's children; the guard is too.
    explicit DownloadGuard(QWidget* owner);
    ~DownloadGuard() override;

    // Handles a download the profile announced; folder is where it goes (the request's own
    // folder, which Qt derives from the site's file name, is never used).
    void Handle(QWebEngineDownloadRequest* download, const QString& folder);

    static Question SaveQuestion(const Offer& offer);
    // "17 байт", "2 байта", "1,5 КБ", "12 МБ"; "неизвестен" for a negative size.
    static QString SizeText(qint64 bytes);
    // The name the site's offered name gets in folder, by the rules above. The cut keeps the
    // name within the file system's limit for a name in folder (NAME_MAX bytes in the file
    // names' encoding, UTF-8 as a rule) with room for a number of the free-name rule
    // (" (9999)") and for the engine's ".crdownload" while it writes; it ends on a character
    // and keeps the extension where that leaves a letter before it.
    static QString SafeFileName(const QString& offered, const QString& folder);
    // The name of the scheme above, created empty in folder; empty when no name could be
    // created (the folder is not writable, or the name grows too long).
    static QString ReserveFileName(const QString& folder, const QString& name);
    // The notice for a download that ended at path; ok is false when it failed or was
    // cancelled.
    static QString NoticeText(const QString& path, bool ok);
    // The notice box: on success it has a button "Открыть папку" (QMessageBox::Open) that
    // opens the file's folder with the system's file manager (QDesktopServices).
    static MessageBoxSpec Notice(const QString& path, bool ok);

signals:
    // A download the user agreed to has ended at path.
    void finished(const QString& path, bool ok);

private:
    void ShowNotice(const QString& path, bool ok);

    QWidget* owner_;
};

}  // namespace velmora
