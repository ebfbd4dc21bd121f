#pragma once

// JournalPage: the window's fourth page, "Журнал": the messages sent and skipped
// (app/journal/journaldocument.h), newest first; a header click sorts by that column, a second
// one reverses; the search line finds as the user types (name, number, text, operator, site).
// "Повторить" asks for the compose box with the chosen record's recipient and text
// (repeatRequested); "Экспорт CSV…" writes what is shown, in the order shown, to a file the user
// names (RFC 4180, UTF-8 with a byte order mark); "Очистить…" asks first (default "Отмена"),
// then empties the journal and rewrites journal.fdf at once; "Вести журнал" switches recording
// on and off, kept in the file.

#include <QWidget>

#include "contacts/journal.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace velmora {

class JournalDocument;
class JournalModel;

class JournalPage : public QWidget {
    Q_OBJECT

public:
    explicit JournalPage(QWidget* parent = nullptr);
    ~JournalPage() override;

    // Shows journal (nullptr: nothing); it must outlive the page or be taken away first.
    void Attach(JournalDocument* journal);

    // --- Handlers of the controls; connected ones run through Guarded.
    void SearchEdited(const QString& text);
    void RepeatBtnClick();
    void ExportCsvBtnClick();
    void ClearBtnClick();
    void KeepBoxToggled(bool on);

    QTableView* Grid() const { return grid_; }
    JournalModel* Model() const { return model_; }

signals:
    void repeatRequested(const velmora::JournalEntry& entry);

private:
    void ShowState();

    JournalDocument* journal_ = nullptr;
    JournalModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* keep_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* found_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* clear_ = nullptr;
};

}  // namespace velmora
