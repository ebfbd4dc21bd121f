#pragma once

// ComposeBox: "Написать…": one message to one or many contacts. The recipients (name and
// number; "Убрать" or Delete takes one out), the text with the page badge's count
// (contacts/smscount.h: "37 / 70 · 1 SMS"), a template chooser that puts a template in at the
// caret, and the operator, a choice of the operator buttons' captions. The text has the focus
// when the box opens; Ctrl+Enter or "Начать" starts (with at least one recipient and a text),
// Esc or "Отмена" gives nothing.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

struct Recipient {
    std::u16string name;
    std::string number;  // E.164

    friend bool operator==(const Recipient&, const Recipient&) = default;
};

// An operator button the message may go through.
struct OperatorChoice {
    int32_t button = 0;  // 1..8
    std::u16string caption;
    std::u16string address;
};

struct ComposeRequest {
    std::vector<Recipient> recipients;
    std::u16string text;
    OperatorChoice through;
};

class ComposeBox : public QDialog {
    Q_OBJECT

public:
    // chosen: the index in operators shown first.
    ComposeBox(const std::vector<Recipient>& recipients, const std::u16string& text,
               std::vector<OperatorChoice> operators, int chosen,
               const std::vector<std::u16string>& templates, QWidget* parent = nullptr);
    ~ComposeBox() override;

    // What the user chose, once accepted.
    ComposeRequest Request() const;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RemoveRecipient();
    void InsertTemplate(int index);
    void ShowCount();

    std::vector<Recipient> recipients_;
    std::vector<OperatorChoice> operators_;
    std::vector<std::u16string> templates_;
    QListWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* template_ = nullptr;
    QComboBox* operator_ = nullptr;
    QPushButton* start_ = nullptr;
};

// "Иван Петров, +7 916 123-45-67".
std::u16string RecipientText(const Recipient& recipient);

}  // namespace velmora
