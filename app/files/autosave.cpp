#include "app/files/autosave.h"

#include "app/files/tabledocument.h"

namespace velmora {

Autosave::Autosave(std::initializer_list<TableDocument*> documents, QObject* parent)
    : QObject(parent) {
    for (TableDocument* document : documents) documents_.push_back({document, 0, false});
    // A poll, not a signal of each edit: no edit path can forget to say it changed the table.
    // Looking costs two integer compares a document.
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &Autosave::SaveChanged);
}

Autosave::~Autosave() = default;

void Autosave::Start() { timer_.start(); }

void Autosave::Stop() { timer_.stop(); }

void Autosave::SaveChanged() {
    for (Watched& watched : documents_) {
        TableDocument& document = *watched.document;
        // A save under way writes what this one would; its box's event loop brought us here.
        if (!document.Changed() || document.Saving()) continue;
        // A protected file or a failing write: tried again once the table changes again, not
        // every interval.
        if (watched.failed && watched.tried == document.Revision()) continue;
        const SaveResult result = document.Save(nullptr, SaveOccasion::kAutosave);
        watched.failed = result != SaveResult::kSaved;
        watched.tried = document.Revision();
    }
}

}  // namespace velmora
