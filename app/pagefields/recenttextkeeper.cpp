#include "app/pagefields/recenttextkeeper.h"

#include <algorithm>
#include <vector>

#include "app/contactspage/textsdocument.h"
#include "contacts/messagefield.h"
#include "platform/web/fields/typedtextwatcher.h"

namespace velmora {

bool MayKeepTextFromField(const PageField& field) {
    MessageField f;
    f.multi_line = field.multiLine;
    f.type = field.kind == u"input" ? field.type.toStdU16String() : std::u16string();
    f.name = field.name.toStdU16String();
    f.id = field.id.toStdU16String();
    f.label = field.label.toStdU16String();
    f.placeholder = field.placeholder.toStdU16String();
    f.autocomplete = field.autocomplete.toStdU16String();
    f.aria_label = field.ariaLabel.toStdU16String();
    f.title = field.title.toStdU16String();
    f.context = field.context.toStdU16String();
    f.masked = field.masked;
    return MayKeepTextFrom(f);
}

RecentTextKeeper::RecentTextKeeper(TypedTextWatcher* watcher, TextsDocument& texts, QObject* parent)
    : QObject(parent), texts_(&texts) {
    connect(watcher, &TypedTextWatcher::fieldTyped, this, &RecentTextKeeper::OnTyped);
    connect(watcher, &TypedTextWatcher::pageLeaving, this, &RecentTextKeeper::Keep);
}

RecentTextKeeper::~RecentTextKeeper() = default;

namespace {

constexpr size_t kLeftPages = 16;

// The page's part of a field's key ("<page>:<field>").
QString PageOf(const QString& key) { return key.section(u':', 0, 0); }

}  // namespace

QString CutKeptText(const QString& text) {
    qsizetype end = 0;
    qsizetype taken = 0;
    while (end < text.size() && taken < RecentTextKeeper::kMaxCharacters) {
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        ++taken;
    }
    return text.left(end);
}

void RecentTextKeeper::OnTyped(const QString& key, const PageField& field, const QString& text) {
    if (std::find(left_.begin(), left_.end(), PageOf(key)) != left_.end()) return;
    // Each report says what the field is now: a field that became a secret, or that the page
    // wrote into, loses what it had.
    if (!field.byUser || !MayKeepTextFromField(field)) {
        typed_.erase(key);
        return;
    }
    typed_[key] = Typed{++order_, CutKeptText(text)};
}

void RecentTextKeeper::Keep() {
    // Per page, the fields typed into last; the newest of all ends on top.
    std::map<QString, std::vector<const Typed*>> pages;
    for (const auto& [key, typed] : typed_) {
        pages[PageOf(key)].push_back(&typed);
        const QString page = PageOf(key);
        if (std::find(left_.begin(), left_.end(), page) == left_.end()) left_.push_back(page);
    }
    while (left_.size() > kLeftPages) left_.pop_front();
    const auto older = [](const Typed* a, const Typed* b) { return a->order < b->order; };
    std::vector<const Typed*> texts;
    for (auto& [page, fields] : pages) {
        std::sort(fields.begin(), fields.end(), older);
        const size_t first = fields.size() > kMaxPerPage ? fields.size() - kMaxPerPage : 0;
        texts.insert(texts.end(), fields.begin() + static_cast<std::ptrdiff_t>(first),
                     fields.end());
    }
    std::sort(texts.begin(), texts.end(), older);
    for (const Typed* typed : texts) texts_->Remember(typed->text.toStdU16String());
    typed_.clear();
}

}  // namespace velmora
