#pragma once

// PageField: what the page script (js/pagefields.js) says of an editable field of the page,
// the focused one or one the user typed into. Only attributes and, for the focused field, its
// value: the program decides from them what the field may get and what may be kept from it.
//
//   <input type="tel" name="phone" maxlength="10" placeholder="+7 (999) 123-45-67">
//     -> {kind "input", type "tel", name "phone", maxLength 10, placeholder "+7 (999) …"}
//   <textarea id="msg"></textarea> with <label for="msg">Текст сообщения</label>
//     -> {kind "textarea", id "msg", label "Текст сообщения", multiLine true}

#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QVariant>

namespace velmora {

struct PageField {
    QString kind;  // "input", "textarea", "editable" (contenteditable); empty: no field
    QString type;  // an input's type, lower case ("text", "tel", "password"...); else empty
    QString name;
    QString id;
    QString label;  // the text of its <label>, or its aria-label
    QString placeholder;
    QString autocomplete;  // the attribute as written
    QString ariaLabel;
    QString title;
    // The nearest words before it on the page when no other field comes between (a caption
    // that is no <label>), at most 80 characters.
    QString context;
    bool masked = false;  // the page shows it as a password (-webkit-text-security)
    // In a report of typing: every change of its text came from the user's keys, pastes and
    // drops (or the program's insertion); false once the page has put text in itself.
    bool byUser = false;
    QString value;       // the text it holds (the focused field's, when the program asks)
    int maxLength = -1;  // -1: none
    bool multiLine = false;
    // Where it lies, in CSS pixels of the page's viewport (frames' offsets added).
    QRectF rect;

    bool IsField() const { return !kind.isEmpty(); }

    // From what the script returns (a JavaScript object: a QVariantMap; null: no field), or
    // the JSON text of such an object.
    static PageField FromVariant(const QVariant& value);
    static PageField FromJson(const QString& json);
};

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::PageField)
