/*
 * Turns what the user types into text that a Windows-1251 table cell can hold. Names are only
 * checked, and a refusal is worded into a warning box; addresses are rewritten instead, first by
 * escaping single characters, then through QUrl when the code page still lacks a letter.
 */
#include "app/operators/cellinput.h"

#include <QUrl>

#include "contacts/tabletext.h"
#include "grid/text.h"

namespace velmora {

namespace {

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// The view points into the QString's own buffer, so text must outlive it unchanged.
std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

std::optional<TextRefusal> CheckName(const QString& name) {
    return CheckTableText(Units(name), C1Controls::kTakenWhereHeld);
}

QString DescribeControlCharacter(char32_t character) {
    return QString::fromStdU16String(DescribeCharacter(character));
}

QString NameRefusalText(const TextRefusal& refusal) {
    return QString::fromStdU16String(TextRefusalMessage(u"Название кнопки", refusal, u"таблицы"));
}

QString NameRefusalHint() {
    return QStringLiteral("Строка не добавлена. Исправьте название и нажмите «Добавить» ещё раз.");
}

MessageBoxSpec NameRefusalBox(const TextRefusal& refusal) {
    return NoticeBox(QMessageBox::Warning, NameRefusalText(refusal), NameRefusalHint());
}

std::string AddressToCell(const QString& address) {
    QString text;
    for (const QChar ch : address.trimmed()) {
        const char16_t c = ch.unicode();
        if (c == u'|' || c == u' ' || IsControl(c)) {
            text +=
                QStringLiteral("%%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            // A typed "%" passes as it is, so an address already encoded is not encoded twice.
            text += ch;
        }
    }
    const std::u16string typed = text.toStdU16String();
    std::string cell = Utf16ToCp1251(typed);
    // A letter the code page lacks does not survive the way there and back.
    if (Cp1251ToUtf16(cell) == typed) return cell;
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid()) return cell;
    return url.toEncoded().toStdString();
}

}  // namespace velmora
