/*
 * Runs one fill as a state machine driven by the view's load signals and by answers from the page
 * script, which come back later through RunInPage. FillNextPage arms it, loadFinished starts Look,
 * Found shapes the number and has the script type, and Typed checks the result and starts polling
 * for the user's submit. generation_ grows at each load start, new fill and cancel, so late
 * answers to an earlier look or fill are dropped. Where the fields can't be settled the state
 * becomes kByHand, from which RememberPicked and Adopt can still reach kFilled.
 */
#include "app/queue/pagefiller.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

#include "app/queue/sitesdocument.h"
#include "contacts/fieldnumber.h"
#include "contacts/phonenumber.h"
#include "platform/web/pagescript.h"

namespace velmora {

namespace {

// Both are measured after loadFinished: a look every 250 ms until 10000 ms have passed makes about
// 40 tries before the user is asked to insert the texts.
constexpr int kRetryMs = 250;
constexpr int kLookForMs = 10000;
constexpr int kPollMs = 400;

// Lets the JSON writer do the escaping: the text goes into a one-element array, and the array's
// two brackets are cut off, leaving a quoted literal. Quotes, backslashes and line breaks in a
// message therefore can't end the literal early in the script.
QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QJsonObject ToJson(const std::optional<FieldDescription>& d) {
    if (!d) return {};
    return {{"tag", QString::fromStdU16String(d->tag)},
            {"type", QString::fromStdU16String(d->type)},
            {"name", QString::fromStdU16String(d->name)},
            {"id", QString::fromStdU16String(d->id)},
            {"label", QString::fromStdU16String(d->label)}};
}

// Reads the keys ToJson writes, so the two must change together. The values are given by position,
// and a key the map lacks becomes an empty text.
FieldDescription FromMap(const QVariantMap& map) {
    const auto text = [&map](const char* key) {
        return map.value(key).toString().toStdU16String();
    };
    return {text("tag"), text("type"), text("name"), text("id"), text("label")};
}

// Keeps ASCII digits only: "+7 (900) 000-00-01" gives "79000000001".
std::string Digits(const QString& text) {
    std::string digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') digits += static_cast<char>(c.unicode());
    }
    return digits;
}

// Whether what the field holds is the recipient's number, as any of the shapes the field may
// want writes it.
bool SameNumber(const QString& value, const std::string& e164) {
    const std::string d = Digits(value);
    // Drops the leading plus, since Digits has none to compare with.
    const std::string e = e164.size() > 1 ? e164.substr(1) : e164;
    if (d == e) return true;
    // For +79000000001 the field may also hold 9000000001 or 89000000001; a number that isn't 7
    // and ten digits must match in full.
    return e.size() == 11 && e[0] == '7' && (d == e.substr(1) || d == "8" + e.substr(1));
}

}  // namespace

PageFiller::PageFiller(QWebEngineView* view, SitesDocument* sites, QObject* parent)
    : QObject(parent), view_(view), sites_(sites) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { Look(); });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { PollSubmit(); });
    connect(view_, &QWebEngineView::loadStarted, this, [this] {
        // A form's submission starts a load while its page is still there to ask (the page
        // goes only when the answer comes): was it the user's own?
        if (state_ == State::kFilled) {
            PollSubmit();
        } else {
            PollSend();
        }
        // Raised after the state was used above to choose the question. The answers to PollSubmit
        // and PollSend don't check it, so they still count once the load is under way.
        ++generation_;
        retry_.stop();
        poll_.stop();
        // A fill armed before this load must survive its start; any other state belonged to the
        // page being left.
        if (state_ != State::kWaitingForLoad) state_ = State::kIdle;
    });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
        if (state_ != State::kWaitingForLoad) return;
        state_ = State::kLooking;
        since_load_.start();
        Look();
    });
}

PageFiller::~PageFiller() = default;

QString PageFiller::Host() const { return view_->url().host(); }

// Only arms the fill, so it has to come before the load that should be filled has finished. A fill
// still in progress is replaced, and its pending answers no longer match generation_.
void PageFiller::FillNextPage(const std::string& number, const std::u16string& text) {
    ++generation_;
    retry_.stop();
    poll_.stop();
    number_ = number;
    text_ = text;
    state_ = State::kWaitingForLoad;
}

void PageFiller::Cancel() {
    ++generation_;
    retry_.stop();
    poll_.stop();
    state_ = State::kIdle;
    // The page keeps its own record of the fill, so the script is told to drop it as well; the
    // guard covers pages where the script isn't present.
    RunInPage(view_->page(), QStringLiteral("globalThis.velmoraFill && velmoraFill.forget()"),
              this);
}

// Builds the search call with the fields remembered for the current host. A field not remembered
// is left out of the object, and without sites_ the object is empty.
QString PageFiller::FindCode() const {
    const std::u16string host = Host().toStdU16String();
    QJsonObject remembered;
    if (sites_ != nullptr) {
        const auto number = sites_->Fields().Find(host, SiteField::kNumber);
        const auto message = sites_->Fields().Find(host, SiteField::kMessage);
        if (number) remembered.insert("number", ToJson(number));
        if (message) remembered.insert("message", ToJson(message));
    }
    return QStringLiteral("globalThis.velmoraFill ? velmoraFill.find(%1) : null")
        .arg(QString::fromUtf8(QJsonDocument(remembered).toJson(QJsonDocument::Compact)));
}

void PageFiller::Look() {
    if (state_ != State::kLooking) return;
    const QString code = FindCode();
    const uint64_t generation = generation_;
    RunInPage(view_->page(), code, this, [this, generation](const QVariant& result) {
        // The page may have changed, or the fill been cancelled, while the script was running.
        if (generation == generation_) Found(result);
    });
}

// Takes the search's answer: a missing remembered field ends the fill at once, any other result
// but "ok" is retried until the time is up, and "ok" goes on to typing.
void PageFiller::Found(const QVariant& result) {
    const QVariantMap map = result.toMap();
    const QString found = map.value("found").toString();
    if (found == QLatin1String("missing-number") || found == QLatin1String("missing-message")) {
        // The page changed since the site was remembered: nothing is typed anywhere else.
        state_ = State::kByHand;
        emit note(found == QLatin1String("missing-number")
                      ? QStringLiteral("Поле номера на странице не найдено")
                      : QStringLiteral("Поле текста на странице не найдено"));
        return;
    }
    if (found != QLatin1String("ok")) {
        // "many" is retried like "nothing found", because a page still being built may yet settle
        // on one pair of fields.
        if (since_load_.elapsed() < kLookForMs) {
            retry_.start(kRetryMs);
            return;
        }
        state_ = State::kByHand;
        emit note(found == QLatin1String("many")
                      ? QStringLiteral("На странице несколько полей номера или текста: вставьте "
                                       "номер (Ctrl+Shift+K) и текст (Ctrl+Shift+M) сами")
                      : QStringLiteral("Поля номера и текста не найдены: вставьте номер "
                                       "(Ctrl+Shift+K) и текст (Ctrl+Shift+M) сами"));
        return;
    }
    const QVariantMap number = map.value("number").toMap();
    PhoneField field;
    field.max_length = number.value("maxLength").toInt();
    field.value = number.value("value").toString().toStdU16String();
    field.placeholder = number.value("placeholder").toString().toStdU16String();
    // The field's length limit, present value and placeholder decide how the number is written; a
    // refusal stops here, before anything is typed.
    const FieldNumber shaped = NumberForField(field, number_);
    if (!shaped.Ok()) {
        // Not kByHand: fields picked later are still remembered, but Adopt isn't called for them.
        state_ = State::kIdle;
        emit note(QString::fromStdU16String(shaped.refusal));
        return;
    }
    // Kept for Typed, which remembers the field descriptions only once the typing has succeeded.
    found_json_ = QString::fromUtf8(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
    // The three texts are put in by one arg call, so a "%1" or "%2" inside the message stays as it
    // is; chained calls would replace it.
    const QString code = QStringLiteral("velmoraFill.fill(%1, %2, %3)")
                             .arg(JsString(QString::fromStdString(shaped.text)),
                                  JsString(QString::fromStdU16String(shaped.after_prefix)),
                                  JsString(QString::fromStdU16String(text_)));
    const uint64_t generation = generation_;
    RunInPage(view_->page(), code, this, [this, generation](const QVariant& typed) {
        if (generation == generation_) Typed(typed);
    });
}

void PageFiller::Typed(const QVariant& result) {
    const QVariantMap map = result.toMap();
    if (map.value("result").toString() != QLatin1String("ok")) {
        state_ = State::kIdle;
        emit note(
            QStringLiteral("Поля страницы изменились, пока в них вставлялся текст: "
                           "вставьте номер и текст сами"));
        return;
    }
    // Set even when the number read back is wrong: the form is still watched for the user's
    // submit, and the note asks for a correction first.
    state_ = State::kFilled;
    poll_.start();
    const QString value = map.value("value").toString();
    if (!SameNumber(value, number_)) {
        emit note(QStringLiteral("В поле номера стоит «%1», а не номер получателя %2: "
                                 "исправьте его, прежде чем отправлять")
                      .arg(value, QString::fromStdString(FormatInternational(number_))));
    } else {
        // An empty note clears what an earlier step reported.
        emit note(QString());
    }
    if (sites_ != nullptr) {
        const QVariantMap found = QJsonDocument::fromJson(found_json_.toUtf8()).toVariant().toMap();
        const std::u16string host = Host().toStdU16String();
        sites_->Remember(view_, host, SiteField::kNumber,
                         FromMap(found.value("number").toMap().value("description").toMap()));
        sites_->Remember(view_, host, SiteField::kMessage,
                         FromMap(found.value("message").toMap().value("description").toMap()));
    }
    emit filled();
}

// Remembers the field the user's pick went into, which the script looks up by the insertion's
// serial. Picks made outside a queue are remembered too; only in kByHand do they lead on to Adopt.
void PageFiller::RememberPicked(SiteField field, quint64 serial) {
    if (sites_ == nullptr) return;
    const QUrl url = view_->url();
    QPointer<PageFiller> self = this;
    RunInPage(view_->page(),
              QStringLiteral("globalThis.velmoraFill ? velmoraFill.describeInserted(%1) : null")
                  .arg(serial),
              this, [self, field, url](const QVariant& result) {
                  if (self.isNull()) return;
                  // A null or failed answer turns into an empty map and is dropped by the next
                  // check.
                  const QVariantMap map = result.toMap();
                  // Another page came meanwhile, or the script answered for another site.
                  if (map.isEmpty() || self->view_->url() != url ||
                      map.value("host").toString() != url.host()) {
                      return;
                  }
                  const FieldDescription description = FromMap(map.value("description").toMap());
                  if (description.tag.empty()) return;
                  self->sites_->Remember(self->view_, url.host().toStdU16String(), field,
                                         description);
                  // Called after each pick, so the first of the two may find the form incomplete;
                  // the state then stays kByHand and the next pick tries again.
                  if (self->state_ == State::kByHand) self->Adopt();
              });
}

// The user put the queue's number and text in with the pickers: once the site's fields are
// found again by what is remembered now, that form is the filled one, and its user's submit
// asks "Отправлено?" as after the program's own filling.
void PageFiller::Adopt() {
    const uint64_t generation = generation_;
    QPointer<PageFiller> self = this;
    RunInPage(view_->page(), FindCode(), this, [self, generation](const QVariant& result) {
        if (self.isNull() || generation != self->generation_ || self->state_ != State::kByHand) {
            return;
        }
        if (result.toMap().value("found").toString() != u"ok") return;
        self->state_ = State::kFilled;
        self->poll_.start();
    });
}

// Asks whether the filled form was submitted since the last question. It runs on poll_'s timer and
// once more at load start, to catch a submit made between two ticks.
void PageFiller::PollSubmit() {
    RunInPage(view_->page(),
              QStringLiteral("globalThis.velmoraFill ? velmoraFill.takeSubmitted() : false"), this,
              [this](const QVariant& submitted) {
                  if (submitted.toBool()) emit userSubmitted();
              });
}

void PageFiller::PollSend() {
    // Taken before asking: by the time the answer comes, the view may already show another site's
    // address.
    const QString host = Host();
    RunInPage(view_->page(),
              QStringLiteral("globalThis.velmoraFill ? velmoraFill.takeLastSend() : null"), this,
              [this, host](const QVariant& sent) {
                  const QVariantMap map = sent.toMap();
                  if (map.isEmpty()) return;
                  emit userSent(map.value("number").toString(), map.value("text").toString(), host);
              });
}

}  // namespace velmora
