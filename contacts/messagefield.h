#pragma once

// Which of a page's fields a typed text is kept from as a recent message, decided from the
// field as it is when the text would be kept. Kept: a multi-line field (a textarea, an
// editable element), and a one-line text field whose name, id, label or placeholder says it
// is for the message. Never a secret: a password, number, e-mail, phone or hidden field (nor
// any other input type but text and search); an autocomplete of one-time-code,
// current-password, new-password or any cc-*; a field the page masks as it masks a password
// (CSS -webkit-text-security); and no field whose name, id, label, aria-label, title,
// placeholder or the words just before it say password, code, otp, pin, cvv/cvc or captcha
// (Russian: пароль, код, ПИН, капча), also inside a compound name ("smsotp", "smspin").
//
// The words are matched within the words of an attribute, which are split at anything but
// letters and digits, at lower-to-upper case changes and between letters and digits:
// "smsText" is "sms" + "text", "SMSCode" is "sms" + "code", "field2" is "field" + "2".
//
//   {textarea}                                    -> kept
//   {input text, name "message"}                  -> kept
//   {input text, placeholder "Текст сообщения"}   -> kept
//   {input text, name "smsText"}                  -> kept
//   {input text, name "city"}                     -> not kept: says nothing of a message
//   {input text, name "context"}                  -> not kept: "context" is not "text"
//   {input text, name "unicode_text"}             -> kept: "unicode" does not say code
//   {input text, name "sms_code"}                 -> never: a one-time code
//   {input text, name "smscode"}                  -> never: a word ending in "code"
//   {textarea, name "captcha_answer"}             -> never
//   {input text, label "Код из SMS"}              -> never
//   {textarea, context "Код из SMS"}              -> never: the words above the field
//   {textarea, autocomplete "one-time-code"}      -> never
//   {input text, name "smsotp"}                   -> never
//   {textarea, masked}                            -> never
//   {input password, name "message"}              -> never
//   {input tel}, {input email}, {input number}, {input hidden} -> never

#include <string>

namespace velmora {

struct MessageField {
    bool multi_line = false;  // a textarea or an element the user edits (contenteditable)
    std::u16string type;      // an input's type attribute ("text", "password"...); "" is text
    std::u16string name;
    std::u16string id;
    std::u16string label;
    std::u16string placeholder;
    std::u16string autocomplete = {};  // the autocomplete attribute, as written
    std::u16string aria_label = {};
    std::u16string title = {};
    // The words just before the field on the page (the nearest text, when no other field
    // comes between): a heading or a loose caption that is no <label>.
    std::u16string context = {};
    bool masked = false;  // shown as a password is (-webkit-text-security other than none)
};

bool MayKeepTextFrom(const MessageField& field);

}  // namespace velmora
