#include "platform/web/policy/downloadguard.h"

#include <unistd.h>

#include <climits>
#include <optional>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/boxes/pagebox.h"
#include "platform/web/webpage.h"

namespace velmora {

namespace {

constexpr int kMaxNameNumber = 9999;
// What a name may grow by on disk: the free-name rule's " (9999)", and the ".crdownload" under
// which the engine writes the file until it is complete (a name without room for it fails to
// download).
constexpr int kNameRoom = 7 + 11;

// "архив.tar.gz" -> ("архив", ".tar.gz"); "a.b.pdf" -> ("a.b", ".pdf"); ".profile" ->
// (".profile", "").
std::pair<QString, QString> SplitExtension(const QString& name) {
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return {name, QString()};
    const qsizetype before = name.lastIndexOf(u'.', dot - 1);
    if (before > 0 &&
        name.mid(before + 1, dot - before - 1).compare(u"tar", Qt::CaseInsensitive) == 0) {
        dot = before;
    }
    return {name.left(dot), name.mid(dot)};
}

// Control characters, and the invisible format characters (the marks that turn the direction of
// text round, zero-width spaces and joiners, a soft hyphen), with which a name would read
// otherwise in the question than on disk, or hide a leading dot.
bool Unwanted(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// A name that starts with a dot is hidden, and one that starts with a blank hides its dot from
// the eye: both go, however they alternate (". .xsessionrc" -> "xsessionrc").
QString WithoutLeadingDotsAndBlanks(const QString& name) {
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace())) ++start;
    return name.mid(start);
}

// The longest name folder's file system takes, in bytes.
qsizetype NameLimit(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<qsizetype>(limit) : NAME_MAX;
}

qsizetype EncodedSize(const QString& name) { return QFile::encodeName(name).size(); }

// text without its last character (a surrogate pair is one).
void DropLastCharacter(QString& text) {
    text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
}

bool NameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString SiteOf(const QWebEngineDownloadRequest* download) {
    QUrl url = download->url();
    if (url.scheme() == u"blob") url = QUrl(url.path());
    if (!url.host().isEmpty()) return url.host();
    if (download->page() != nullptr && !download->page()->url().host().isEmpty()) {
        return download->page()->url().host();
    }
    return QStringLiteral("неизвестный сайт");
}

QString Bytes(qint64 n) {
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QStringLiteral("%1 %2").arg(n).arg(few ? QStringLiteral("байта")
                                                  : QStringLiteral("байт"));
}

}  // namespace

DownloadGuard::DownloadGuard(QWidget* owner) : QObject(owner), owner_(owner) {}

DownloadGuard::~DownloadGuard() = default;

void DownloadGuard::Handle(QWebEngineDownloadRequest* download, const QString& folder) {
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested) return;
    const QPointer<WebPage> page = qobject_cast<WebPage*>(download->page());
    if (!page.isNull() && page->DownloadQuestionsHeld()) {
        download->cancel();
        return;
    }
    const QString& dir = folder;
    QString offered = download->suggestedFileName();
    if (offered.isEmpty()) offered = download->downloadFileName();
    const QString suggested = SafeFileName(offered, dir);

    QWidget* parent =
        download->page() != nullptr ? QWebEngineView::forPage(download->page()) : nullptr;
    const QPointer<DownloadGuard> alive(this);
    const QPointer<QWebEngineDownloadRequest> pending(download);
    const std::optional<BoxAnswer> answer = AskForPage(
        parent != nullptr ? parent : owner_,
        QuestionBox(SaveQuestion(Offer{suggested, download->totalBytes(), SiteOf(download), dir})));
    // The question waits in a loop of its own: the view or the request may be gone by now.
    if (alive.isNull() || pending.isNull()) return;
    if (!answer.has_value()) {  // another page's box is open
        download->cancel();
        return;
    }
    if (answer->button != QMessageBox::Yes) {
        download->cancel();
        if (!page.isNull()) page->HoldDownloadQuestions();
        return;
    }

    // The download folder itself, never one a site named.
    QDir().mkpath(dir);
    const QString name = ReserveFileName(dir, suggested);
    if (name.isEmpty()) {
        download->cancel();
        const QString path = QDir(dir).filePath(suggested);
        ShowNotice(path, false);
        emit finished(path, false);
        return;
    }
    const QString path = QDir(dir).filePath(name);
    download->setDownloadDirectory(dir);
    download->setDownloadFileName(name);
    // An interrupted download waits for a resume nobody offers: it ends as failed instead.
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [download](QWebEngineDownloadRequest::DownloadState state) {
                if (state == QWebEngineDownloadRequest::DownloadInterrupted) download->cancel();
            });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path] {
        if (!download->isFinished()) return;
        const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
        // Our empty placeholder goes when nothing came of the download.
        if (!ok && QFileInfo(path).isFile() && QFileInfo(path).size() == 0) QFile::remove(path);
        ShowNotice(path, ok);
        emit finished(path, ok);
    });
    download->accept();
}

Question DownloadGuard::SaveQuestion(const Offer& offer) {
    return Question{
        QStringLiteral("Загрузка файла"),
        QStringLiteral("Сайт %1 предлагает сохранить файл\n«%2»\nРазмер: %3\n\n"
                       "Сохранить его в папку %4?")
            .arg(offer.site, offer.fileName, SizeText(offer.size),
                 QDir::toNativeSeparators(offer.folder)),
        QStringLiteral("Сохранить"),
        QStringLiteral("Отмена"),
    };
}

QString DownloadGuard::SizeText(qint64 bytes) {
    if (bytes < 0) return QStringLiteral("неизвестен");
    if (bytes < 1024) return Bytes(bytes);
    static const char16_t* const kUnits[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QString number = russian.toString(value, 'f', value < 10.0 ? 1 : 0);
    return number + u' ' + QString::fromUtf16(kUnits[unit]);
}

QString DownloadGuard::SafeFileName(const QString& offered, const QString& folder) {
    QString name;
    const QList<uint> characters = offered.toUcs4();
    qsizetype start = characters.size();
    // The last part after either separator; a trailing separator leaves the part before it.
    while (start > 0 && (characters[start - 1] == u'/' || characters[start - 1] == u'\\')) --start;
    qsizetype end = start;
    while (start > 0 && characters[start - 1] != u'/' && characters[start - 1] != u'\\') --start;
    for (qsizetype i = start; i < end; ++i) {
        const char32_t c = characters[i];
        if (!Unwanted(c)) name += QString::fromUcs4(&c, 1);
    }
    name = WithoutLeadingDotsAndBlanks(name).trimmed();
    if (name.isEmpty()) name = QStringLiteral("download");

    const qsizetype limit = NameLimit(folder) - kNameRoom;
    if (EncodedSize(name) <= limit) return name;
    auto [base, extension] = SplitExtension(name);
    if (EncodedSize(extension) > limit / 2) {
        base = name;
        extension.clear();
    }
    while (!base.isEmpty() && EncodedSize(base + extension) > limit) DropLastCharacter(base);
    return base + extension;
}

QString DownloadGuard::ReserveFileName(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const auto [base, extension] = SplitExtension(name);
    for (int n = 0; n <= kMaxNameNumber; ++n) {
        const QString candidate =
            n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
        const QString path = dir.filePath(candidate);
        if (NameTaken(path)) continue;
        // Exclusive creation: fails on anything that appeared meanwhile, a dangling link too.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
        if (!NameTaken(path)) return QString();  // not a race: the folder refuses the file
    }
    return QString();
}

QString DownloadGuard::NoticeText(const QString& path, bool ok) {
    const QString native = QDir::toNativeSeparators(path);
    return ok ? QStringLiteral("Файл загружен: %1").arg(native)
              : QStringLiteral("Не удалось загрузить файл %1").arg(native);
}

MessageBoxSpec DownloadGuard::Notice(const QString& path, bool ok) {
    MessageBoxSpec content;
    content.icon = ok ? QMessageBox::Information : QMessageBox::Warning;
    content.caption = QStringLiteral("Загрузка");
    content.text = NoticeText(path, ok);
    if (ok) content.buttons.emplace_back(QMessageBox::Open, QStringLiteral("Открыть папку"));
    content.buttons.emplace_back(QMessageBox::Ok, QString());
    content.defaultButton = QMessageBox::Ok;
    return content;
}

void DownloadGuard::ShowNotice(const QString& path, bool ok) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    // Not modal: the user may go on with the page and read the notice later.
    OpenMessageBox(
        owner_, Notice(path, ok), this,
        [folder](QMessageBox::StandardButton answer) {
            if (answer == QMessageBox::Open) QDesktopServices::openUrl(folder);
        },
        BoxModality::kNone);
}

}  // namespace velmora
