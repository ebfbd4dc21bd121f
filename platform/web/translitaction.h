#pragma once

#include <QAction>

namespace velmora {

class EngineView;

// "Транслитерировать" (Ctrl+Shift+T) for the focused editable field of view's page: its
// selection, or the whole field when nothing is selected, is put into Latin letters (ToLatin)
// and goes back into the field as typed input, so that the page's own input handlers see it.
// Nothing happens without such a field, when the text has no Russian letters, when the
// field's maxlength would cut the longer Latin text, or when the field changed meanwhile.
//
// Needs the page script of InstallSmsCounter, which reads and replaces the text.
class TranslitAction : public QAction {
    Q_OBJECT

public:
    // Adds itself to view's editable-field context menu and, for the shortcut, to view.
    explicit TranslitAction(EngineView* view);

    // Disables the action when the transliteration rules are not available. Parsing them takes
    // milliseconds that the first page should not wait for, so this runs once that page has
    // loaded, or before the action is first offered or used, whichever comes first.
    void Settle();

signals:
    // A transliteration request has been answered: "changed", "unchanged" (nothing Russian),
    // "none" (no editable field), or the page script's word for why nothing went in.
    void finished(const QString& outcome);

private:
    void Run();

    EngineView* view_;
    bool settled_ = false;  // Settle has run
};

}  // namespace velmora
