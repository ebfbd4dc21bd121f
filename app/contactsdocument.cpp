/*
 * Ties the contact book to its table file and to vCard files. Loading and importing go through
 * model_, so that its views hear of the change, while saving and exporting only read book_.
 * TableReadOf translates the outcome of a load into the error or the incomplete-read text that
 * TableDocument works with.
 */
#include "app/contactsdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <string_view>
#include <utility>

#include "grid/atomicfile.h"

namespace velmora {

TableNames ContactsTableNames() {
    return {QStringLiteral("контактов"), QStringLiteral("контакты")};
}

TableRead TableReadOf(const TableLoad& load) {
    TableRead read;
    // Dropped rows are looked at only after a successful read; otherwise the file's error is the
    // whole answer.
    if (load.file.status != TableFileRead::kRead) {
        read.error = load.file.error;
        return read;
    }
    QStringList reasons;
    for (const TableLoad::Dropped& dropped : load.dropped) {
        reasons << QString::fromStdU16String(dropped.why);
    }
    read.incomplete = RefusedRowsCause(reasons);
    return read;
}

ContactsDocument::ContactsDocument(std::filesystem::path path)
    : TableDocument(std::move(path), ContactsTableNames()) {}

ContactsDocument::~ContactsDocument() = default;

TableRead ContactsDocument::ReadTable(const std::filesystem::path& path) {
    return TableReadOf(model_.Load(path));
}

ContactsDocument::Imported ContactsDocument::ImportVCard(const QString& path) {
    Imported result;
    // Only a regular file is opened: a FIFO would block the window.
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.refusal = QStringLiteral("«%1» — не файл с контактами.").arg(path);
        return result;
    }
    if (info.size() > kMaxVCardBytes) {
        result.refusal =
            QStringLiteral("Файл «%1» слишком велик для файла контактов (больше %2 МБ).")
                .arg(path)
                .arg(kMaxVCardBytes >> 20);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal =
            QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(path, file.errorString());
        return result;
    }
    // The limit on the read holds even if the file has grown since its size was checked.
    const QByteArray bytes = file.read(kMaxVCardBytes + 1);
    // The length is passed along, so a zero byte in the file does not cut the text short.
    result.summary = model_.Import(ReadVCards(std::string_view(bytes.constData(), bytes.size())));
    return result;
}

QString ContactsDocument::ExportVCard(const QString& path) const {
    const std::string bytes = book_.ExportVCard();
    // Personal data, as contacts.fdf: only the user may read the file.
    AtomicFileWriter out(std::filesystem::path(QFile::encodeName(path).toStdString()));
    out.SetMode(0600);
    if (out.Open()) out.Append(bytes);
    // Commit is tried only when opening and writing went through. An empty string means success,
    // so each failure must end in the message below.
    if (!out.Failed() && out.Commit()) return {};
    return QStringLiteral("Не удалось записать контакты в файл «%1»: %2.")
        .arg(path, SaveFailureCause(out.Error()));
}

bool ContactsDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return book_.Save(path, &error);
}

}  // namespace velmora
