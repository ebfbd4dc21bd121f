#include "testsupport.h"

#include <csignal>
#include <string>

#include <QDesktopServices>
#include <QDir>
#include <QFile>

#include "grid/text.h"
#include "platform/boxes/errorbox.h"

namespace velmora {

QByteArray Page(const char* title, const QByteArray& body, const char* bodyAttributes) {
    QByteArray body_tag("<body");
    if (*bodyAttributes != '\0') body_tag += ' ' + QByteArray(bodyAttributes);
    return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head>" + body_tag + '>' + body + "</body></html>";
}

bool CopyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(from + u'/' + name, to + u'/' + name)) return false;
    }
    return true;
}

bool WriteCp1251File(const QString& path, const QString& table) {
    const std::string bytes = Utf16ToCp1251(table.toStdU16String());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

UrlSink::UrlSink(const QStringList& schemes) : schemes_(schemes) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlSink::~UrlSink() { Release(); }

void UrlSink::Release() {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
    schemes_.clear();
}

BoxAnswerer::BoxAnswerer() {
    SetMessageBoxHook(
        [this](const MessageBoxSpec& content) -> std::optional<QMessageBox::StandardButton> {
            if (showReal && showReal(content)) return std::nullopt;
            // Error boxes have one answer, and take none of the queued ones.
            if (IsErrorBox(content)) {
                errors << content.text;
                return QMessageBox::Ok;
            }
            boxes << content;
            if (onBox) onBox(content);
            return answers.isEmpty() ? DefaultAnswer(content) : answers.takeFirst();
        });
}

BoxAnswerer::~BoxAnswerer() { SetMessageBoxHook({}); }

void BoxAnswerer::Clear() {
    boxes.clear();
    errors.clear();
    answers.clear();
    onBox = nullptr;
    showReal = nullptr;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    Lift();
    if (old_handler_ != nullptr) std::signal(SIGXFSZ, old_handler_);
}

void FileSizeLimit::Lift() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &old_);
    active_ = false;
}

}  // namespace velmora
