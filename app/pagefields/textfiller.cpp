#include "app/pagefields/textfiller.h"

#include <QRegularExpression>

#include <string>
#include <vector>

#include "app/contactspage/textsdocument.h"

namespace velmora {

QString ShortText(const QString& text, int characters) {
    static const QRegularExpression kBreaks(QStringLiteral("[\\r\\n\\t]+"));
    QString flat = text;
    flat.replace(kBreaks, QStringLiteral(" "));
    qsizetype end = 0;
    int taken = 0;
    while (end < flat.size() && taken < characters) {
        end += flat[end].isHighSurrogate() && end + 1 < flat.size() ? 2 : 1;
        ++taken;
    }
    return end < flat.size() ? flat.left(end) + u'…' : flat;
}

TextFiller::TextFiller(TextsDocument& texts) : texts_(&texts) {}

QList<FillerEntry> TextFiller::MenuEntries() {
    QList<FillerEntry> entries;
    const MessageTexts& texts = texts_->Texts();
    for (const std::u16string& t : texts.Templates()) {
        const QString text = QString::fromStdU16String(t);
        entries.append({ShortText(text), text, false});
    }
    bool first = true;
    for (const std::u16string& t : texts.Recent()) {
        const QString text = QString::fromStdU16String(t);
        entries.append({ShortText(text), text, first});
        first = false;
    }
    return entries;
}

FieldFiller::Found TextFiller::PickerEntries(const QString& typed, qsizetype limit) {
    Found found;
    const QString needle = typed.trimmed();
    for (FillerEntry& entry : MenuEntries()) {
        if (!needle.isEmpty() && !entry.key.contains(needle, Qt::CaseInsensitive)) continue;
        ++found.total;
        if (found.entries.size() < limit) found.entries.append(std::move(entry));
    }
    return found;
}

FillText TextFiller::TextFor(const QString& key, const PageField&) {
    FillText text{key, {}, false, {}};
    // A template after a typed word must not be glued to it ("тестСчёт оплачен").
    text.separate = true;
    return text;
}

}  // namespace velmora
