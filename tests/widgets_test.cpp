// The window's own controls: the collapsible group box, the link label, the grid's model and
// view, and the skin.

#include <filesystem>
#include <stdexcept>
#include <string>

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "grid/mStrGrid.h"
#include "platform/widgets/glgroupbox.h"
#include "platform/widgets/linklabel.h"
#include "platform/widgets/skinmanager.h"
#include "platform/widgets/strgridmodel.h"
#include "platform/widgets/strgridview.h"
#include "testsupport.h"

namespace velmora {
namespace {

// Rows whose selectable cells are all selected, as "1,2,3".
QString SelectedRows(const StrGridView& view) {
    QStringList rows;
    for (int r = 0; r < view.gridModel()->rowCount(); ++r) {
        // Column 0 stands for the whole row here. With a fixed column each row would look fixed
        // and the result would be empty, so the tests that use this set the fixed columns to 0
        // first.
        if (view.selectionModel()->isRowSelected(r, QModelIndex()) &&
            !view.gridModel()->IsFixed(r, 0)) {
            rows << QString::number(r);
        }
    }
    return rows.join(u',');
}

}  // namespace

// The grid tests share one arrangement: TmStrGrid holds the cells, sizes and cursor, StrGridModel
// refers to it and announces each edit, and StrGridView shows the model and moves the cursor. Each
// test declares them in that order, or the view's window last, so that what is referred to
// outlives what refers to it.
class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void groupBoxCollapsesAndExpands();
    void groupBoxReturnsFocus();
    void groupBoxTurnsRoundMidway();

    void linkLabelOpensOnLeftPress();
    void linkLabelColours();

    void gridModelFlagsAndData();
    void gridModelAnnouncesEveryEdit();
    void gridViewSettings();
    void gridViewRow_data();
    void gridViewRow();
    void gridViewTabLeaves();
    void gridViewShowsEveryEdit();
    void gridViewKeepsSelectionAndScroll();
    void gridViewDeletesAtTheEnds();

    void skinAppliesAndRestores();
};

void WidgetsTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

// --- Collapsible group box -------------------------------------------------------------------

void WidgetsTest::groupBoxCollapsesAndExpands() {
    QWidget window;
    window.resize(400, 400);
    auto* box = new TglGroupBox(&window);
    box->setTitle(QStringLiteral("Настройки "));
    box->setGeometry(40, 152, 273, 257);
    // Short, so the test runs quickly, yet long enough for Animating to be seen right after the
    // press.
    box->SetAnimationDuration(60);
    auto* a = new QPushButton(QStringLiteral("О программе"), box);
    a->setGeometry(75, 87, 145, 25);
    auto* b = new QPushButton(QStringLiteral("Список операторов"), box);
    b->setGeometry(80, 216, 137, 25);
    // Hidden before any collapse. Expanding must bring back only the children that the collapse
    // itself hid, so this one has to stay hidden.
    auto* hiddenByOwner = new QPushButton(box);
    hiddenByOwner->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(box, &TglGroupBox::animationFinished);
    // The middle of the caption. It stays valid after the collapse, when the caption is all that
    // is left of the box.
    const QPoint onCaption(box->width() / 2, box->CaptionHeight() / 2);

    // Plain fills: button shadow under the caption, button face in the client area.
    const QImage look = box->grab().toImage();
    QCOMPARE(look.pixel(3, box->CaptionHeight() / 2), box->palette().color(QPalette::Dark).rgb());
    // At x = 3 both sample points lie left of the buttons, which start at 75 and 80, so they meet
    // nothing but the fill.
    QCOMPARE(look.pixel(3, 60), box->palette().color(QPalette::Button).rgb());
    QCOMPARE(look.pixel(3, 250), box->palette().color(QPalette::Button).rgb());

    // Neither another button on the bar nor the left button below it does anything.
    QTest::mousePress(box, Qt::RightButton, Qt::NoModifier, onCaption);
    // Five pixels under the caption: the right button in the wrong place, to go with the wrong
    // button in the right place just before.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, box->CaptionHeight() + 5));
    QCOMPARE(box->Collapsed(), false);
    QCOMPARE(box->Animating(), false);

    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, onCaption);
    // The state flips at the press, while the height follows over the animation. Code that needs
    // the final size has to wait for animationFinished.
    QCOMPARE(box->Collapsed(), true);
    QVERIFY(box->Animating());
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.last().value(0).toBool(), true);
    // Only the height changes, from 257 to the caption's; position and width are kept.
    QCOMPARE(box->geometry(), QRect(40, 152, 273, box->CaptionHeight()));
    QVERIFY(a->isHidden());
    QVERIFY(b->isHidden());

    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, onCaption);
    QCOMPARE(box->Collapsed(), false);
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.last().value(0).toBool(), false);
    // The full height comes back exactly, so it must be remembered from before the collapse and
    // not worked out from the children.
    QCOMPARE(box->geometry(), QRect(40, 152, 273, 257));
    QVERIFY(!a->isHidden());
    QVERIFY(!b->isHidden());
    QVERIFY(hiddenByOwner->isHidden());
    // One signal for each animation that ran; the two presses that were ignored gave none.
    QCOMPARE(finished.count(), 2);
}

void WidgetsTest::groupBoxReturnsFocus() {
    QWidget window;
    auto* box = new TglGroupBox(&window);
    box->setGeometry(0, 0, 273, 257);
    box->SetAnimationDuration(40);
    auto* a = new QPushButton(QStringLiteral("a"), box);
    a->setGeometry(75, 87, 145, 25);
    auto* b = new QPushButton(QStringLiteral("b"), box);
    b->setGeometry(80, 216, 137, 25);
    auto* outside = new QLineEdit(&window);
    outside->setGeometry(0, 270, 100, 21);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    // A widget has the focus only in an active window, so without this wait the focus checks would
    // depend on the window manager.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    b->setFocus();
    QTRY_VERIFY(b->hasFocus());
    QSignalSpy finished(box, &TglGroupBox::animationFinished);

    box->SetCollapsed(true);
    QVERIFY(finished.wait(3000));
    QVERIFY(!b->hasFocus());
    // Hiding the focused button must not hand the focus to another child of the box, which is
    // hidden as well. Having no focus widget at all also passes.
    QVERIFY(!box->isAncestorOf(QApplication::focusWidget()));

    // The focus is put outside on purpose: expanding has to bring it back to the button that lost
    // it, even from another control.
    outside->setFocus();
    box->SetCollapsed(false);
    QVERIFY(finished.wait(3000));
    QCOMPARE(QApplication::focusWidget(), b);
}

void WidgetsTest::groupBoxTurnsRoundMidway() {
    QWidget window;
    auto* box = new TglGroupBox(&window);
    box->setGeometry(0, 0, 200, 200);
    // Slow enough for the test to catch the box on its way and turn it round.
    box->SetAnimationDuration(400);
    auto* child = new QPushButton(box);
    child->setGeometry(10, 100, 50, 20);
    window.show();
    QSignalSpy finished(box, &TglGroupBox::animationFinished);

    box->SetCollapsed(true);
    // Ten pixels of 200 are gone, so the collapse is really under way and not just requested.
    QTRY_VERIFY(box->height() < 190);
    box->SetCollapsed(false);
    QVERIFY(finished.wait(3000));
    // The collapse that was broken off does not report an end. Listeners get one signal, with the
    // state the box finally reached.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().value(0).toBool(), false);
    QCOMPARE(box->height(), 200);
    // Turning round has to undo the hiding too, whether or not the collapse had already got to it.
    QVERIFY(!child->isHidden());
}

// --- Link label ------------------------------------------------------------------------------

void WidgetsTest::linkLabelOpensOnLeftPress() {
    // The sink is given a scheme made up for this test, and the address the label opens is then
    // looked for in its list.
    UrlSink sink({QStringLiteral("velmora-test")});
    LinkLabel label(QStringLiteral("Сайт автора"));
    label.setUrl(QUrl(QStringLiteral("velmora-test://maker.example/")));
    QSignalSpy opened(&label, &LinkLabel::opened);

    QTest::mousePress(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::MiddleButton);
    QCOMPARE(opened.count(), 0);
    // A press alone is enough, no release is sent: the label acts when the button goes down.
    QTest::mousePress(&label, Qt::LeftButton);
    sink.Release();

    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().value(0).toUrl(), label.url());
    // The signal and the opening are checked separately, since a label could announce an address
    // without opening it.
    QCOMPARE(sink.urls, QList<QUrl>({label.url()}));

    // A label without an address ignores the press entirely, so its users need no check of their
    // own.
    LinkLabel noAddress;
    QSignalSpy none(&noAddress, &LinkLabel::opened);
    QTest::mousePress(&noAddress, Qt::LeftButton);
    QCOMPARE(none.count(), 0);
}

void WidgetsTest::linkLabelColours() {
    QWidget parent;
    QPalette parentPalette = parent.palette();
    // An unusual colour, so that the check while hovered can match only what came from the parent.
    parentPalette.setColor(QPalette::WindowText, QColor(10, 20, 30));
    parent.setPalette(parentPalette);
    auto* label = new LinkLabel(QStringLiteral("x"), &parent);
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));

    // The events are built by hand and sent directly, so the real pointer does not matter and the
    // palette can be checked right after.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(label, &enter);
    QVERIFY(label->Hovered());
    // White at rest and the parent's text colour under the pointer: the label has to drop its own
    // colour, not set another fixed one.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(10, 20, 30));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    QVERIFY(!label->Hovered());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// --- Grid model and view ---------------------------------------------------------------------

void WidgetsTest::gridModelFlagsAndData() {
    TmStrGrid grid;                                   // 5 x 5, one fixed row and one fixed column
    // The grid takes the column first and then the row, while model.index takes the row first.
    // Equal numbers hide this; the cell set two lines below as (2, 3) is read back as index(3, 2).
    grid.SetCells(1, 1, "\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in Windows-1251
    grid.SetCells(0, 0, "\xB9 \x98");                 // numero sign; unassigned 0x98 kept
    grid.SetCells(2, 3, "http://x/");
    StrGridModel model(grid);

    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 5);
    // A cell has no children. A table model that returned its row count here would look like an
    // endless tree to a view.
    QCOMPARE(model.rowCount(model.index(1, 1)), 0);
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Привет"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringView(u"\u2116 \u0098").toString());
    QCOMPARE(model.data(model.index(3, 2)).toString(), QStringLiteral("http://x/"));
    QCOMPARE(model.data(model.index(4, 4)).toString(), QString());
    // Row 5 is past the end, so index gives an invalid index, and data answers it with an empty
    // variant and not an empty string.
    QVERIFY(!model.data(model.index(5, 0)).isValid());

    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const Qt::ItemFlags flags = model.flags(model.index(r, c));
            // A cell is fixed if its row or its column is, which makes 5 + 5 - 1 = 9 of the 25
            // cells fixed and leaves 16 that can be selected.
            const bool fixed = r == 0 || c == 0;
            QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
            QVERIFY(flags.testFlag(Qt::ItemIsEnabled));
            // Fixed cells stay enabled but cannot be selected, which keeps the header out of a
            // selection of whole rows.
            QCOMPARE(flags.testFlag(Qt::ItemIsSelectable), !fixed);
            QCOMPARE(model.data(model.index(r, c), StrGridModel::FixedCellRole).toBool(), fixed);
        }
    }

    // The model follows the sizes it is given, announcing the rows and columns that went.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy colsRemoved(&model, &QAbstractItemModel::columnsRemoved);
    model.SetRowCount(2);
    model.SetColCount(3);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(rowsRemoved.count(), 1);
    // The signal carries the parent and then the first and last row, both included: going from 5
    // rows to 2 removes rows 2 to 4.
    QCOMPARE(rowsRemoved[0][1].toInt(), 2);
    QCOMPARE(rowsRemoved[0][2].toInt(), 4);
    QCOMPARE(colsRemoved.count(), 1);
    // From 5 columns to 3, columns 2 and below stay and columns 3 to 4 go.
    QCOMPARE(colsRemoved[0][1].toInt(), 3);
    QCOMPARE(colsRemoved[0][2].toInt(), 4);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 3);
}

// Every edit, the awkward deletions and refused operations included, keeps the model
// consistent for Qt's model checker, with a view attached; no edit resets the model, and each
// one counts as a change while moving the cursor does not.
void WidgetsTest::gridModelAnnouncesEveryEdit() {
    TmStrGrid grid;
    StrGridModel model(grid);
    // The checker listens to the model from here on and turns each broken rule of the model
    // interface into a test failure, so even the lines without a check of their own are tested.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    StrGridView view;
    view.SetGridModel(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy shapes(&model, &StrGridModel::shapeChanged);
    uint64_t revision = model.Revision();
    // Tells whether the revision moved since the last call and then starts afresh, so one call
    // answers for all the edits made since the one before.
    const auto edited = [&] {
        const bool counted = model.Revision() != revision;
        revision = model.Revision();
        return counted;
    };

    model.SetCells(1, 1, "a");
    QVERIFY(edited());
    model.SetCells(9, 9, "beyond");  // stored outside the grid: nothing to show
    QVERIFY(edited());
    // Four fields for five columns: a row shorter than the grid is accepted and added at the end,
    // as the sixth.
    model.AddRow("x|y|z|w", '|');
    QVERIFY(edited());
    QCOMPARE(model.rowCount(), 6);
    model.SetRowCount(12);
    model.SetRowCount(3);
    model.SetColCount(8);
    model.SetFixedCols(2);
    // Two columns with two of them fixed would leave no column for data, so the fixed count has to
    // give way.
    model.SetColCount(2);  // FixedCols drops to 1 with it
    QCOMPARE(grid.FixedCols(), 1);
    model.SetFixedRows(2);
    model.SetFixedRows(0);
    // Two row counts, two column counts, one fixed-column count and two fixed-row counts make
    // seven. Adding a row and setting cells do not count as a change of shape.
    QCOMPARE(shapes.count(), 7);
    model.SetColCount(2);  // the current value: nothing changes
    QCOMPARE(shapes.count(), 7);
    QVERIFY(edited());

    model.SetCursor(1, 1);
    // The revision tells whether the contents changed, so a mere move of the cursor must not make
    // them look edited.
    QVERIFY(!edited());
    QCOMPARE(grid.Row(), 1);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.SetCursor(0, 1));  // a fixed column
    // The refused move is thrown before anything is stored, so the cursor keeps its old column.
    QCOMPARE(grid.Col(), 1);

    model.SetRowCount(4);
    model.SetFixedRows(1);
    model.DeleteRows(1, 1);
    // The count runs past the end and is cut to what is there. From 4 rows, the deletion above
    // leaves 3 and this one takes row 2 alone and leaves 2.
    model.DeleteRows(2, 5);
    model.DeleteRows(1, 1);  // the last data row: the header row becomes one
    QCOMPARE(grid.FixedRows(), 0);
    model.DeleteRows(0, 1);  // the only row, refilled from below the end
    // A grid does not go below one row, so deleting the only one changes its contents and not the
    // count.
    QCOMPARE(model.rowCount(), 1);
    model.DeleteRows(0, 0);  // nothing to delete: no edit
    QVERIFY(edited());
    // Asked again by itself, because the call above also answered for the real edits before it.
    model.DeleteRows(0, 0);
    QVERIFY(!edited());
    QCOMPARE(resets.count(), 0);

    // Refused operations reach the caller; the views are told to read everything again.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.DeleteRows(5, 1));
    // Seven fixed rows in a grid that has one row: refused with the same exception type as a row
    // out of range.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.SetFixedRows(7));
    QCOMPARE(model.rowCount(), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.fdf"));
    QVERIFY(WriteCp1251File(file, QStringLiteral("h|h\r\nи|j\r\n")));
    // A refused operation may have reset the model, so the count starts over and covers the load
    // alone.
    resets.clear();
    model.LoadFromFile(file.toStdString(), "|");
    QVERIFY(edited());
    // A load replaces the whole contents, so one reset is right here, although a single edit must
    // not cause any.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("и"));
}

void WidgetsTest::gridViewSettings() {
    TmStrGrid grid;
    StrGridModel model(grid);
    StrGridView view;
    view.SetGridModel(&model);
    QVERIFY(view.horizontalHeader()->isHidden());
    QVERIFY(view.verticalHeader()->isHidden());
    // Fixed sections keep the user from dragging the widths; they change only through the code.
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!view.horizontalHeader()->sectionsMovable());
    QVERIFY(!view.verticalHeader()->sectionsMovable());
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    // Whole rows and one unbroken range, which is what lets a selection be described by a cursor
    // row and the row it reaches to.
    QCOMPARE(view.selectionMode(), QAbstractItemView::ContiguousSelection);
    QVERIFY(!view.tabKeyNavigation());
    QVERIFY(view.showGrid());
    // The sizes a new grid starts with, 16 pixels a row and 64 a column; rows and columns added
    // later must get them too.
    QCOMPARE(view.rowHeight(0), 16);
    QCOMPARE(view.columnWidth(4), 64);

    // Fixed cells are drawn as grey headers inside the table, other cells on the base colour.
    view.resize(400, 120);
    const QImage look = view.viewport()->grab().toImage();
    // Column 2 lies outside the fixed column, so only the row makes this cell fixed. Both cells
    // are empty, and the pixel at the centre is plain fill with no text over it.
    const QRect fixedCell = view.visualRect(view.gridModel()->index(0, 2));
    const QRect dataCell = view.visualRect(view.gridModel()->index(2, 2));
    QCOMPARE(look.pixel(fixedCell.center()), view.palette().color(QPalette::Button).rgb());
    QCOMPARE(look.pixel(dataCell.center()), view.palette().color(QPalette::Base).rgb());

    model.SetColCount(3);
    model.SetFixedCols(0);
    // Widths belong to the view and not to the grid, so the edits that follow could lose them if
    // the headers were rebuilt.
    view.SetColWidths({125, 238, 64});
    QCOMPARE(view.columnWidth(0), 125);
    QCOMPARE(view.columnWidth(1), 238);
    model.AddRow("a|b", '|');
    model.SetColCount(4);
    QCOMPARE(view.columnWidth(0), 125);
    QCOMPARE(view.columnWidth(1), 238);
    // The new column gets the default width, while the ones set before keep theirs.
    QCOMPARE(view.columnWidth(3), 64);
    // The row added above raised the count from 5 to 6, so index 5 is the new one.
    QCOMPARE(view.rowHeight(5), 16);
}

// Each step of the script is one user action on a 3-column grid of 10 rows, row 0 fixed:
//   pN  press row N          sN  Shift-press row N     cN  Ctrl-press row N
//   mN  press held on the last row pressed, moved to row N and released there
//   up, down, home, end, pgup, pgdn (prefix S- for Shift, C- for Ctrl, SC- for both)
//   f  press the fixed row 0
void WidgetsTest::gridViewRow_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("selected");
    // No action at all: the cursor starts on the first row below the fixed one, and that row is
    // selected.
    QTest::newRow("initial") << "" << 1 << "1";
    QTest::newRow("press") << "p3" << 3 << "3";
    QTest::newRow("press twice") << "p3 p6" << 6 << "6";
    // With the mouse, Row stays where the range began and only the selection reaches to the
    // pressed row.
    QTest::newRow("Shift-press extends down") << "p2 s5" << 2 << "2,3,4,5";
    QTest::newRow("Shift-press extends up") << "p6 s3" << 6 << "3,4,5,6";
    // The second Shift-press measures again from row 4 and not from row 8, so rows 7 and 8 drop
    // out.
    QTest::newRow("Shift-press twice") << "p4 s8 s6" << 4 << "4,5,6";
    QTest::newRow("Ctrl-press acts as press") << "p2 c7" << 7 << "7";
    QTest::newRow("drag") << "p4 m7" << 4 << "4,5,6,7";
    QTest::newRow("drag up") << "p7 m2" << 7 << "2,3,4,5,6,7";
    // The fixed row cannot be selected, so a drag that ends on it stops the range at row 1.
    QTest::newRow("drag onto fixed row") << "p3 m0" << 3 << "1,2,3";
    QTest::newRow("fixed row press ignored") << "p3 f" << 3 << "3";
    // The press on the fixed row is ignored as a whole: it neither moves the cursor nor shrinks
    // the range.
    QTest::newRow("fixed row keeps range") << "p3 s5 f" << 3 << "3,4,5";
    QTest::newRow("down") << "p3 down" << 4 << "4";
    QTest::newRow("up") << "p3 up up" << 1 << "1";
    QTest::newRow("up stops above fixed") << "p2 up up up" << 1 << "1";
    // Unlike the mouse, a Shift key moves Row along with the moving end, here 3, 4, 5, while the
    // range still starts at row 3.
    QTest::newRow("Shift+down moves Row") << "p3 S-down S-down" << 5 << "3,4,5";
    QTest::newRow("Shift+up moves Row") << "p5 S-up" << 4 << "4,5";
    // The key counts from Row and not from the end of the range: Row is 2 although the selection
    // reaches 6, so down gives 3 and not 7.
    QTest::newRow("down after Shift-press starts at Row") << "p2 s6 down" << 3 << "3";
    QTest::newRow("down after drag starts at Row") << "p2 m6 down" << 3 << "3";
    QTest::newRow("home and end move along the row") << "p6 end home" << 6 << "6";
    QTest::newRow("Ctrl+home") << "p6 C-home" << 1 << "1";
    QTest::newRow("Ctrl+end") << "p2 C-end" << 9 << "9";
    QTest::newRow("Shift+Ctrl+end") << "p7 SC-end" << 9 << "7,8,9";
    // The view is tall enough for all the rows, so a page goes as far as it can, and upwards that
    // is row 1, not the fixed row 0.
    QTest::newRow("page up to first data row") << "p8 pgup" << 1 << "1";
    QTest::newRow("page down") << "p1 pgdn" << 9 << "9";
    QTest::newRow("press after keys") << "p2 down down p8" << 8 << "8";
}

void WidgetsTest::gridViewRow() {
    QFETCH(QString, script);
    QFETCH(int, row);
    QFETCH(QString, selected);

    TmStrGrid grid;
    StrGridModel model(grid);
    QWidget window;
    auto* view = new StrGridView(&window);
    view->SetGridModel(&model);
    // The sizes are changed after the view is attached, so the starting state of each script also
    // depends on the view following them.
    model.SetColCount(3);
    model.SetFixedCols(0);
    model.SetRowCount(10);
    view->setGeometry(0, 0, 433, 400);  // every row visible: pages end at the grid's ends
    window.resize(440, 410);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* vp = view->viewport();
    // Gives the middle of the row's cell in column 1 in the viewport's coordinates, which is why
    // the mouse events are sent to the viewport and not to the view.
    auto at = [&](int r) { return view->visualRect(view->gridModel()->index(r, 1)).center(); };
    // The last row pressed without Shift, where a drag starts. A Shift-press leaves it alone
    // because it extends the range and does not begin one.
    int mouseRow = 1;

    const QStringList steps = script.split(u' ', Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        const QChar op = step.at(0);
        // Steps that are words, such as "down", give 0 here, which does no harm because their
        // branch does not use the number.
        const int n = step.mid(1).toInt();
        if (step == "f") {
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(0));
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(0));
        } else if (op == 'p' && step != "pgup" && step != "pgdn") {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(n));
            mouseRow = n;
        } else if (op == 's') {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(n));
        } else if (op == 'c') {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at(n));
            mouseRow = n;
        } else if (op == 'm') {
            // The drag presses its starting row again and then visits each row on the way: "p4 m7"
            // presses 4, moves over 5, 6 and 7 and releases on 7.
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(mouseRow));
            const int stepDir = n > mouseRow ? 1 : -1;
            // The end is one step past the target so that the target is visited too: "p3 m0" runs
            // over 2, 1 and 0 and stops at -1.
            for (int r = mouseRow + stepDir; r != n + stepDir; r += stepDir) {
                // No button caused the move, but the left one is held during it; the view needs
                // the second of these to take the move for a drag.
                QMouseEvent move(QEvent::MouseMove, at(r), vp->mapToGlobal(at(r)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(vp, &move);
            }
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(n));
        } else {
            // "SC-end" splits at 2 into "SC" and "end". Without a dash the position is -1, so the
            // prefix is empty and the name is the whole step.
            const qsizetype dash = step.indexOf(u'-');
            const QString prefix = dash < 0 ? QString() : step.left(dash);
            const QString name = step.mid(dash + 1);
            Qt::KeyboardModifiers modifiers;
            if (prefix.contains(u'S')) modifiers |= Qt::ShiftModifier;
            if (prefix.contains(u'C')) modifiers |= Qt::ControlModifier;
            const Qt::Key key = name == "up"     ? Qt::Key_Up
                                : name == "down" ? Qt::Key_Down
                                : name == "home" ? Qt::Key_Home
                                : name == "end"  ? Qt::Key_End
                                : name == "pgup" ? Qt::Key_PageUp
                                                 : Qt::Key_PageDown;
            // Keys go to the view itself, which holds the focus, and not to its viewport.
            QTest::keyClick(view, key, modifiers);
        }
    }
    QCOMPARE(grid.Row(), row);
    QCOMPARE(view->gridModel()->grid().Row(), row);
    QCOMPARE(SelectedRows(*view), selected);
    // The grid's cursor and the view's current index are kept separately, so they have to be
    // checked against each other after each script.
    QCOMPARE(view->currentIndex().row(), row);
    QVERIFY(!view->selectionModel()->isSelected(view->gridModel()->index(0, 0)));
}

void WidgetsTest::gridViewTabLeaves() {
    TmStrGrid grid;
    StrGridModel model(grid);
    QWidget window;
    // Tab follows the order in which the widgets are created, so the view has to be created
    // between the two edits.
    auto* before = new QLineEdit(&window);
    auto* view = new StrGridView(&window);
    view->SetGridModel(&model);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const int row = grid.Row();

    QTest::keyClick(view, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // A keyboard sends Shift+Tab as Backtab with Shift held, so the test sends the same.
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(before->hasFocus());
    // Leaving by Tab must not move the cursor to another cell first.
    QCOMPARE(grid.Row(), row);
}

void WidgetsTest::gridViewShowsEveryEdit() {
    TmStrGrid grid;
    StrGridModel model(grid);
    StrGridView view;
    view.SetGridModel(&model);
    model.SetColCount(3);
    model.SetFixedCols(0);
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("dat.fdf")).toStdString();
    {
        QFile f(QString::fromStdString(file.string()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written as raw bytes, because the grid reads Windows-1251: the byte C2 is the Cyrillic В
        // that is looked for below.
        f.write("Name|Link|\r\nA|http://a/|\r\nB|http://b/|\r\n\xc2|http://c/|\r\n");
    }
    model.LoadFromFile(file, "|");
    // Four lines give four rows: the load sets the row count and does not keep the five rows the
    // grid began with.
    QCOMPARE(grid.RowCount(), 4);
    QCOMPARE(view.gridModel()->rowCount(), 4);
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(3, 0)).toString(), QStringLiteral("В"));
    // After the load the selection has to match the cursor of the grid, wherever the load has left
    // it.
    QCOMPARE(SelectedRows(view), QString::number(grid.Row()));

    model.AddRow("D|http://d/", '|');
    QCOMPARE(view.gridModel()->rowCount(), 5);
    // Column 1, row 4 in the grid's order; the model is asked for the same cell as row 4, column
    // 1.
    QCOMPARE(grid.Cells(1, 4), std::string("http://d/"));
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(4, 1)).toString(),
             QStringLiteral("http://d/"));

    // Deleting the last row with the cursor on it puts the cursor on the new last row.
    view.SetRow(4);
    // The cursor is on row 4 of 5. Once that row is gone, the cursor has no row there and moves to
    // 3.
    model.DeleteRows(grid.Row(), 1);
    QCOMPARE(view.gridModel()->rowCount(), 4);
    QCOMPARE(grid.Row(), 3);
    QCOMPARE(SelectedRows(view), "3");
    QCOMPARE(view.currentIndex().row(), 3);

    model.SetCells(0, 1, "\xc0");
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(1, 0)).toString(), QStringLiteral("А"));

    // A refused operation still leaves the view showing the grid.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.DeleteRows(7, 1));
    QCOMPARE(view.gridModel()->rowCount(), grid.RowCount());

    QVERIFY(grid.SaveToFile(file, "|"));
    QFile f(QString::fromStdString(file.string()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file shows the edits byte for byte: A has become C0, the row that was added and deleted
    // again has left no trace, and the text is still Windows-1251.
    QCOMPARE(f.readAll(),
             QByteArray("Name|Link|\r\n\xc0|http://a/|\r\nB|http://b/|\r\n\xc2|http://c/|\r\n"));
}

// Add and Delete tell the view which rows came and went: the selection, the cursor and the
// scroll position stay where the user left them, and the model is never reset.
void WidgetsTest::gridViewKeepsSelectionAndScroll() {
    TmStrGrid grid;
    StrGridModel model(grid);
    QWidget window;
    auto* view = new StrGridView(&window);
    view->SetGridModel(&model);
    model.SetColCount(3);
    model.SetFixedCols(0);
    model.SetRowCount(40);
    // Each row carries its own number as text, so it can be recognised after deletions have moved
    // it.
    for (int r = 1; r < 40; ++r) model.SetCells(0, r, "r" + std::to_string(r));
    view->setGeometry(0, 0, 433, 145);  // about eight rows visible
    window.resize(440, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Brings rows 18 to 20 into the visible part, since a press can reach only a row that is on
    // the screen.
    view->verticalScrollBar()->setValue(15);
    QWidget* vp = view->viewport();
    auto at = [&](int r) { return view->visualRect(view->gridModel()->index(r, 1)).center(); };
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(18));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(20));
    QCOMPARE(SelectedRows(*view), "18,19,20");
    QCOMPARE(grid.Row(), 18);
    // Read after the presses, because a press can scroll too; the checks below compare with what
    // the user last saw.
    const int scroll = view->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // The spies are attached after the grid is filled, so they count only the edits that follow.
    QSignalSpy resets(view->gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->gridModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view->gridModel(), &QAbstractItemModel::rowsRemoved);
    const uint64_t revision = model.Revision();

    model.AddRow("new|http://new/", '|');
    QCOMPARE(inserted.count(), 1);
    // The new row goes after the last, and with 40 rows that is index 40, both first and last in
    // the signal.
    QCOMPARE(inserted[0][1].toInt(), 40);
    QCOMPARE(inserted[0][2].toInt(), 40);
    QCOMPARE(view->gridModel()->rowCount(), 41);
    QCOMPARE(view->gridModel()->data(view->gridModel()->index(40, 1)).toString(),
             QStringLiteral("http://new/"));
    QCOMPARE(SelectedRows(*view), "18,19,20");
    QCOMPARE(view->currentIndex().row(), 18);
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
    // Compared only for being different: the test does not depend on how far one edit moves the
    // number.
    QVERIFY(model.Revision() != revision);

    // The cursor's row goes; the rest of the range moves up with its texts.
    model.DeleteRows(grid.Row(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 18);
    QCOMPARE(removed[0][2].toInt(), 18);
    QCOMPARE(view->gridModel()->rowCount(), 40);
    QCOMPARE(view->gridModel()->data(view->gridModel()->index(18, 0)).toString(),
             QStringLiteral("r19"));
    // Rows 19 and 20 moved up by one, so what is left of the range 18 to 20 is now 18 to 19.
    QCOMPARE(SelectedRows(*view), "18,19");
    QCOMPARE(grid.Row(), 18);
    QCOMPARE(view->currentIndex().row(), 18);
    QCOMPARE(view->verticalScrollBar()->value(), scroll);

    // A single selected row that goes leaves the row that took its place selected.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(19));
    // Since the first deletion row 19 holds "r20". It goes now, and "r21" moves up into its place,
    // which the check below looks for.
    model.DeleteRows(grid.Row(), 1);
    QCOMPARE(SelectedRows(*view), "19");
    QCOMPARE(view->gridModel()->data(view->gridModel()->index(19, 0)).toString(),
             QStringLiteral("r21"));
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
    // Both deletions and the added row went through without a reset, which would have lost the
    // selection and the scroll position.
    QCOMPARE(resets.count(), 0);

    // Moving the cursor is no edit.
    const uint64_t before = model.Revision();
    view->SetRow(5);
    QCOMPARE(model.Revision(), before);
    model.SetCells(0, 1, "x");
    QVERIFY(model.Revision() != before);
}

// Deletions the grid cannot make as a plain removal still reach the view without a reset: the
// last data row (the header becomes a data row) and the only row (refilled from below).
void WidgetsTest::gridViewDeletesAtTheEnds() {
    TmStrGrid grid;
    StrGridModel model(grid);
    StrGridView view;
    view.SetGridModel(&model);
    model.SetColCount(3);
    model.SetFixedCols(0);
    model.SetRowCount(2);
    model.SetCells(0, 0, "head");
    model.SetCells(0, 1, "one");
    model.SetCells(0, 2, "below");  // beyond the end: the store keeps it
    QSignalSpy resets(view.gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(view.gridModel(), &QAbstractItemModel::dataChanged);

    // The cursor stands on the row about to go, so it has to move to what had been the header.
    view.SetRow(1);
    model.DeleteRows(1, 1);
    QCOMPARE(view.gridModel()->rowCount(), 1);
    // The header gives up its fixed state because a grid needs at least one row that is not fixed.
    QCOMPARE(grid.FixedRows(), 0);
    QVERIFY(!view.gridModel()->IsFixed(0, 0));
    QCOMPARE(grid.Row(), 0);
    QCOMPARE(SelectedRows(view), "0");
    // Row 0 keeps its text but is now drawn and selected as a data row. Without this signal the
    // view would go on showing it as a header.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.back()[0].toModelIndex().row(), 0);

    // Cleared so that the count below belongs to the second deletion alone.
    changed.clear();
    model.DeleteRows(0, 1);
    QCOMPARE(view.gridModel()->rowCount(), 1);
    // Row 0 took row 1, which the first deletion had filled from row 2 beyond the end.
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(0, 0)).toString(), "below");
    // The row is refilled and not taken away, so the view hears of one change of data and of no
    // removed row.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(SelectedRows(view), "0");
    QCOMPARE(resets.count(), 0);
}

// --- Skin ------------------------------------------------------------------------------------

void WidgetsTest::skinAppliesAndRestores() {
    // The style and the palette belong to the whole application, so they are noted before the skin
    // touches them and compared once it is off.
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    SkinManager skin;
    QCOMPARE(skin.Active(), false);

    skin.SetActive(true);
    QCOMPARE(skin.Active(), true);
    // The name is compared in lower case, since the case in which a style reports its name should
    // not decide the test.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // Button and Dark are compared because the group box paints its client area and its caption
    // with them.
    QCOMPARE(QApplication::palette().color(QPalette::Button),
             SkinManager::SkinPalette().color(QPalette::Button));
    QCOMPARE(QApplication::palette().color(QPalette::Dark),
             SkinManager::SkinPalette().color(QPalette::Dark));

    skin.SetActive(false);
    QCOMPARE(skin.Active(), false);
    // Switching off has to bring back the style that was in use before, whichever one the platform
    // had chosen.
    QCOMPARE(QApplication::style()->name(), styleBefore);
    QCOMPARE(QApplication::palette().color(QPalette::Button),
             paletteBefore.color(QPalette::Button));
}

}  // namespace velmora

QTEST_MAIN(velmora::WidgetsTest)
#include "widgets_test.moc"
