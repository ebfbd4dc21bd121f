/*
 * Checks and converts what is typed into cells that are stored as Windows-1251 text separated by
 * "|". CheckName stops at the first character a name may not hold, and NameRefusalText and
 * NameRefusalBox turn that finding into the sentence and the box the user sees. AddressToCell
 * works differently: it refuses nothing and rewrites characters as percent codes or as an encoded
 * URL.
 */
#include "app/cellinput.h"

#include <QUrl>

#include <array>

#include "grid/text.h"

namespace velmora {

namespace {

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

struct ControlName {
    const char* abbreviation;
    const char16_t* russian;  // empty when the character has no common name
};

// C0 controls 0x00..0x1F; DEL is handled apart.
constexpr std::array<ControlName, 32> kControls = {{
    {"NUL", u"нулевой символ"},
    {"SOH", u""},
    {"STX", u""},
    {"ETX", u""},
    {"EOT", u""},
    {"ENQ", u""},
    {"ACK", u""},
    {"BEL", u"звонок"},
    {"BS", u"возврат на шаг"},
    {"TAB", u"табуляция"},
    {"LF", u"перевод строки"},
    {"VT", u"вертикальная табуляция"},
    {"FF", u"перевод страницы"},
    {"CR", u"возврат каретки"},
    {"SO", u""},
    {"SI", u""},
    {"DLE", u""},
    {"DC1", u""},
    {"DC2", u""},
    {"DC3", u""},
    {"DC4", u""},
    {"NAK", u""},
    {"SYN", u""},
    {"ETB", u""},
    {"CAN", u""},
    {"EM", u""},
    {"SUB", u"конец файла"},
    {"ESC", u"Escape"},
    {"FS", u""},
    {"GS", u""},
    {"RS", u""},
    {"US", u""},
}};

QString Code(char32_t c) {
    // Four digits is the least width, not the limit: 0x7F gives "U+007F" and 0x1F642 gives
    // "U+1F642".
    return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool InCodePage(QStringView character) {
    const std::u16string units(character.utf16(), character.utf16() + character.size());
    // A round trip tells whether the code page has the character: one it lacks does not come back
    // as the same units.
    return Cp1251ToUtf16(Utf16ToCp1251(units)) == units;
}

}  // namespace

std::optional<NameRefusal> CheckName(const QString& name) {
    qsizetype position = 0;
    // i steps over UTF-16 units while position counts characters from 1. In "Ab🙂" the pair is
    // refused with position 3, index 2 and length 2.
    for (qsizetype i = 0; i < name.size();) {
        ++position;
        const QChar unit = name.at(i);
        qsizetype length = 1;
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, name.at(i + 1));
            length = 2;
        }
        // A surrogate without its partner gets here as itself, with length 1, and is left to the
        // code page test.
        if (c == U'|' || IsControl(c) || !InCodePage(QStringView(name).mid(i, length))) {
            return NameRefusal{c, position, i, length};
        }
        i += length;
    }
    return std::nullopt;
}

QString DescribeControlCharacter(char32_t c) {
    if (c == 0x7F) return Code(c) + QStringLiteral(" (DEL, удаление)");
    // Must come before the table lookup, which has entries for 0x00 to 0x1F only.
    if (c >= kControls.size()) return Code(c);
    const ControlName& name = kControls[c];
    const QString russian = QString::fromUtf16(name.russian);
    // The comma appears only with a Russian name: 0x07 gives "U+0007 (BEL, звонок)", 0x01 just
    // "U+0001 (SOH)".
    return Code(c) + QStringLiteral(" (") + QLatin1String(name.abbreviation) +
           (russian.isEmpty() ? QString() : QStringLiteral(", ") + russian) + u')';
}

QString NameRefusalText(const NameRefusal& refusal) {
    const char32_t c = refusal.character;
    const QString position = QString::number(refusal.position);
    if (c == U'|') {
        return QStringLiteral(
                   "Название кнопки содержит символ «|» в позиции %1: в файле таблицы он "
                   "разделяет ячейки.")
            .arg(position);
    }
    if (IsControl(c)) {
        return QStringLiteral(
                   "Название кнопки содержит управляющий символ %1 в позиции %2: в файле "
                   "таблицы такие символы разрывают строки.")
            .arg(DescribeControlCharacter(c), position);
    }
    // Tested before the last message, which prints the character itself: half a pair has nothing
    // to print, so only its code is given.
    if (QChar::isSurrogate(c)) {
        return QStringLiteral(
                   "Название кнопки содержит неполный символ %1 в позиции %2: его нельзя "
                   "сохранить в файле таблицы.")
            .arg(Code(c), position);
    }
    return QStringLiteral(
               "Название кнопки содержит в позиции %3 символ «%1» (%2), которого нет в "
               "кодировке Windows-1251: в файле таблицы он стал бы знаком «?».")
        .arg(QString::fromUcs4(&c, 1), Code(c), position);
}

QString NameRefusalHint() {
    return QStringLiteral("Строка не добавлена. Исправьте название и нажмите «Добавить» ещё раз.");
}

MessageBoxSpec NameRefusalBox(const NameRefusal& refusal) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Warning;
    content.text = NameRefusalText(refusal);
    content.informativeText = NameRefusalHint();
    content.buttons = {{QMessageBox::Ok, QString()}};
    content.defaultButton = QMessageBox::Ok;
    return content;
}

std::string AddressToCell(const QString& address) {
    QString text;
    for (const QChar ch : address.trimmed()) {
        const char16_t c = ch.unicode();
        // Inner spaces and separators become percent codes, so "a b|c" turns into "a%20b%7Cc";
        // outer white space is already trimmed away.
        if (c == u'|' || c == u' ' || IsControl(c)) {
            text +=
                QStringLiteral("%%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            text += ch;
        }
    }
    const std::u16string typed = text.toStdU16String();
    std::string cell = Utf16ToCp1251(typed);
    // An address the code page can hold in full stays as typed, Cyrillic included. Only the others
    // go on to QUrl, whose encoded form is plain ASCII.
    if (Cp1251ToUtf16(cell) == typed) return cell;
    const QUrl url = QUrl::fromUserInput(text);
    // With no valid URL to encode, the cell keeps what the code page conversion made of the text.
    if (!url.isValid()) return cell;
    return url.toEncoded().toStdString();
}

}  // namespace velmora
