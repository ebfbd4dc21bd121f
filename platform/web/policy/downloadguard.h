#pragma once

// Downloads a page starts. Nothing is written before the user has agreed in a question that
// names the file, its size and the site it comes from ("Отмена" is the default). The file
// then gets a name that nothing in the folder has yet, so an existing file is never replaced:
//
//   folder holds nothing named "отчёт.pdf"                 -> "отчёт.pdf"
//   folder holds "отчёт.pdf"                               -> "отчёт (1).pdf"
//   folder holds "отчёт.pdf" and "отчёт (1).pdf"           -> "отчёт (2).pdf"
//   "архив.tar.gz" taken                                   -> "архив (1).tar.gz"
//   "README" taken                                         -> "README (1)"
//   a dangling symbolic link or a folder named "a.txt"     -> taken as well: "a (1).txt"
//
// The chosen name is created empty at once, so two downloads never share it. The question is a
// page's box (platform/boxes/pagebox.h): while any page's box is open, further downloads are
// refused without a question. A page whose download the user refused gets no further question
// until the user clicks or types in it or the program opens another address in it (WebPage);
// its downloads are refused meanwhile. When a download has ended the user gets a notice that
// can open the folder.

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

    // Handles a download the profile announced; folder is where it goes when the request names
    // no folder of its own.
    void Handle(QWebEngineDownloadRequest* download, const QString& folder);

    static Question SaveQuestion(const Offer& offer);
    // "17 байт", "2 байта", "1,5 КБ", "12 МБ"; "неизвестен" for a negative size.
    static QString SizeText(qint64 bytes);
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
