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

void RecentTextKeeper::OnTyped(const QString& key, const PageField& field, const QString& text) {
    if (!MayKeepTextFromField(field)) return;
    if (std::find(left_.begin(), left_.end(), PageOf(key)) != left_.end()) return;
    typed_[key] = Typed{++order_, text};
}

void RecentTextKeeper::Keep() {
    std::vector<const Typed*> texts;
    texts.reserve(typed_.size());
    for (const auto& [key, typed] : typed_) {
        texts.push_back(&typed);
        const QString page = PageOf(key);
        if (std::find(left_.begin(), left_.end(), page) == left_.end()) left_.push_back(page);
    }
    while (left_.size() > kLeftPages) left_.pop_front();
    // The field typed into last ends on top.
    std::sort(texts.begin(), texts.end(),
              [](const Typed* a, const Typed* b) { return a->order < b->order; });
    for (const Typed* typed : texts) texts_->Remember(typed->text.toStdU16String());
    typed_.clear();
}

}  // namespace velmora
