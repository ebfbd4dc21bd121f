#pragma once

// PageFiller: puts a queue's number and text into the next page the view loads, through the
// page script formfill.js in the isolated world. At the page's load, and for up to 10 s after it
// for pages that build their form late, it looks for the fields: those remembered for the site
// (sitesdocument.h), else the one number field and the one message field the page has. The
// number goes in in the form its field wants (contacts/fieldnumber.h), then the text, both as
// input; the field is read back, and a number whose digits are not the recipient's is reported.
// Fields found and used are remembered for the site. What went wrong is said through note():
//
//   a remembered field is gone       -> "Поле номера на странице не найдено" (nothing typed)
//   no field, or several, after 10 s -> "Поля номера и текста не найдены: …"
//
// The user's own submit of the filled form (a trusted click on its submit button or Enter in
// it, then the form's submit) is reported with userSubmitted(); the page's own submits never. The
// user's own submit of any other form with one number field holding a number and one message
// field holding text, on any page, is reported with userSent() (a message sent by hand).

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class QWebEngineView;

namespace velmora {

class SitesDocument;

class PageFiller : public QObject {
    Q_OBJECT

public:
    PageFiller(QWebEngineView* view, SitesDocument* sites, QObject* parent = nullptr);
    ~PageFiller() override;

    // Fills the next page that finishes loading with the number (E.164) and the text.
    void FillNextPage(const std::string& number, const std::u16string& text);
    // Nothing more is filled or watched.
    void Cancel();
    // Whether the fields of the page on screen got their texts.
    bool Filled() const { return state_ == State::kFilled; }
    // Whether a fill is waiting for a page, looking for its fields or done on the page on screen.
    bool Busy() const { return state_ != State::kIdle; }

signals:
    void note(const QString& text);
    void filled();
    void userSubmitted();
    void userSent(const QString& number, const QString& text, const QString& host);

private:
    enum class State { kIdle, kWaitingForLoad, kLooking, kFilled };

    void Look();
    void Found(const QVariant& result);
    void Typed(const QVariant& result);
    void PollSubmit();
    void PollSend();
    QString Host() const;

    QWebEngineView* view_;
    SitesDocument* sites_;
    State state_ = State::kIdle;
    std::string number_;
    std::u16string text_;
    QElapsedTimer since_load_;
    uint64_t generation_ = 0;  // answers of an earlier page or fill are dropped
    QTimer retry_;
    QTimer poll_;
    QString found_json_;
};

}  // namespace velmora
