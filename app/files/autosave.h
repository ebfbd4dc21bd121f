#pragma once

// Autosave: writes the personal tables (contacts.fdf, texts.fdf) shortly after each change, so
// that a crash, a SIGKILL or a power cut loses at most the last half second or so, not the
// session. Each save is TableDocument::Save with SaveOccasion::kAutosave: atomic and under the
// table file's rules, but never a box: a file those rules protect (unread at start, changed on
// disk) stays as it is for the question at the close, and a failed save is tried again at the
// table's next change and reported at the close.
//
//   Autosave autosave({&contacts, &texts});
//   autosave.Start();            // after the documents' Load()
//   contacts.Model().Add(...);   // contacts.fdf holds it within kIntervalMs
//   autosave.Stop();             // before the close's own saves

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velmora {

class TableDocument;

class Autosave : public QObject {
    Q_OBJECT

public:
    // How often the documents are looked at: a change is in its file within this time (and
    // the time of the write).
    static constexpr int kIntervalMs = 400;

    // The documents must outlive the autosave.
    explicit Autosave(std::initializer_list<TableDocument*> documents, QObject* parent = nullptr);
    ~Autosave() override;

    void Start();
    void Stop();
    // Saves every document that changed since its last save or failed try.
    void SaveChanged();

private:
    struct Watched {
        TableDocument* document;
        uint64_t tried;  // the revision last tried and not saved (a save left or failed)
        bool failed;     // whether tried holds one
    };
    std::vector<Watched> documents_;
    QTimer timer_;
};

}  // namespace velmora
