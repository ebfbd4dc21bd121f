/*
 * Keeps the contacts in their table file, exchanges them with vCard files, and makes a deletion of
 * several rows one step that can be undone. DeleteContacts saves the contacts and the list of used
 * numbers in deleted_, removes the rows through the model and then notes the book's revision.
 * UndoDelete works only while the book still has that revision, because the saved row numbers fit
 * no other state of it.
 */
#include "app/contactspage/contactsdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "grid/atomicfile.h"

namespace velmora {

TableNames ContactsTableNames() {
    return {QStringLiteral("контактов"), QStringLiteral("контакты")};
}

TableRead TableReadOf(const TableLoad& load) {
    TableRead read;
    if (load.file.status != TableFileRead::kRead) {
        read.error = load.file.error;
        return read;
    }
    // One reason for each dropped row, in the order the load lists them.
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

size_t ContactsDocument::DeleteContacts(std::vector<int32_t> rows) {
    // Sorting comes first because std::unique drops only neighbouring repeats. In a book of 5
    // contacts, {4, 2, 4, 9} becomes {2, 4}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int32_t row) { return row < 1 || row > book_.Count(); });
    // Leaves deleted_ alone, so a call with no valid row does not cost the user the undo of an
    // earlier deletion.
    if (rows.empty()) return 0;
    Deleted deleted;
    // Taken, like the contacts below, while the rows are still in the book.
    deleted.used = book_.UsedNumbers();
    for (const int32_t row : rows) deleted.rows.emplace_back(row, book_.At(row));
    // From the bottom up, so that the rows still to go keep their numbers.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) model_.Delete(*row);
    // Read after the last removal: a revision from before it would not match, and CanUndoDelete
    // would refuse at once.
    deleted.revision = book_.Revision();
    deleted_ = std::move(deleted);
    return rows.size();
}

bool ContactsDocument::CanUndoDelete() const {
    return deleted_ && deleted_->revision == book_.Revision();
}

std::vector<int32_t> ContactsDocument::UndoDelete() {
    if (!CanUndoDelete()) return {};
    // Emptied before the inserts, so that one deletion cannot be brought back twice.
    const Deleted deleted = *std::exchange(deleted_, std::nullopt);
    std::vector<int32_t> rows;
    // From the top down: each goes back where it was, as the ones above it are there again.
    for (const auto& [row, contact] : deleted.rows) {
        // Take A B C D E with rows 2 and 4 deleted, leaving A C E. B goes in at 2, giving A B C E,
        // and D then fits at 4.
        const ContactEdit edit = model_.Insert(
            row, contact.name, std::u16string(contact.number.begin(), contact.number.end()),
            contact.note);
        // A contact the book refuses is left out of the result, which lists only the rows that
        // came back.
        if (edit.Ok()) rows.push_back(edit.row);
    }
    // The numbers picked last, oldest first, each to the top: the list as it was.
    for (auto number = deleted.used.rbegin(); number != deleted.used.rend(); ++number) {
        // If the saved list is {X, Y}, Y is marked first and X after it, so X is on top again.
        model_.MarkUsed(book_.RowOf(*number));
    }
    return rows;
}

ContactsDocument::Imported ContactsDocument::ImportVCard(const QString& path) {
    // The early returns below set only the refusal; summary is filled once the file has been read
    // and imported.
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
    const QByteArray bytes = file.read(kMaxVCardBytes + 1);
    result.summary = model_.Import(ReadVCards(std::string_view(bytes.constData(), bytes.size())));
    return result;
}

QString ContactsDocument::ExportVCard(const QString& path) const {
    const std::string bytes = book_.ExportVCard();
    // Personal data, as contacts.fdf: only the user may read the file.
    AtomicFileWriter out(std::filesystem::path(QFile::encodeName(path).toStdString()));
    out.SetMode(0600);
    if (out.Open()) out.Append(bytes);
    if (!out.Failed() && out.Commit()) return {};
    return QStringLiteral("Не удалось записать контакты в файл «%1»: %2.")
        .arg(path, SaveFailureCause(out.Error()));
}

bool ContactsDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return book_.Save(path, &error);
}

}  // namespace velmora
