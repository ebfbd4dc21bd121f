// The main window's look and order: sizes, positions, texts and colours of the controls,
// the tab order, the about box and the link to the maker's site.

#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "app/window/aboutbox.h"
#include "platform/widgets/glgroupbox.h"
#include "platform/widgets/linklabel.h"
#include "windowtest.h"

using namespace velmora::windowtest;

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() before each data row too, so all three tabOrder rows start with a
    // cleared answerer_.
    void init() { answerer_.Clear(); }

    void windowLayout() {
        Window w(Table(8));
        QVERIFY(w.Show());
        TMainForm& form = w.form();

        QCOMPARE(form.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(form.size(), QSize(819, 641));
        QCOMPARE(form.minimumSize(), QSize(819, 641));
        QCOMPARE(form.maximumSize(), QSize(819, 641));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.font().pointSize(), 8);
        const QPoint centre = form.screen()->availableGeometry().center();
        QVERIFY2((form.frameGeometry().center() - centre).manhattanLength() <= 40,
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(form.frameGeometry().x())
                                .arg(form.frameGeometry().y())));

        QTabWidget* pg = w.pg();
        QCOMPARE(pg->geometry(), form.rect());
        QCOMPARE(pg->count(), 4);
        QCOMPARE(pg->widget(0), w.Get("sTabSheet1"));
        QCOMPARE(pg->widget(1), w.Get("sTabSheet3"));
        QCOMPARE(pg->widget(2), w.Get("sTabSheet4"));
        QCOMPARE(pg->tabText(0), QStringLiteral("Через Интернет (сайты сотовых операторов)"));
        QCOMPARE(pg->tabText(1), QStringLiteral("Настройки"));
        QCOMPARE(pg->tabText(2), QStringLiteral("Контакты"));
        QCOMPARE(pg->tabText(3), QStringLiteral("Журнал"));

        // Page 0: Panel1 at the bottom, 47 high; Panel2 above it with wb inside a 6-pixel border.
        const QRect page = w.Get("sTabSheet1")->rect();
        QCOMPARE(w.Get("Panel1")->geometry(), QRect(0, page.height() - 47, page.width(), 47));
        QCOMPARE(w.Get("Panel2")->geometry(), QRect(0, 0, page.width(), page.height() - 47));
        QCOMPARE(w.Get("wb")->geometry(), w.Get("Panel2")->rect().adjusted(6, 6, -6, -6));
        QCOMPARE(w.Get("Panel2")->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(w.Get("Panel2")->autoFillBackground());

        struct Control {
            const char* name;
            const char* parent;
            QRect geometry;
            const char* text;
        };
        const Control controls[] = {
            {"b1", "Panel1", {8, 14, 65, 25}, nullptr},
            {"b2", "Panel1", {81, 14, 75, 25}, nullptr},
            {"b3", "Panel1", {162, 14, 75, 25}, nullptr},
            {"b4", "Panel1", {242, 14, 75, 25}, nullptr},
            {"b5", "Panel1", {323, 14, 75, 25}, nullptr},
            {"b6", "Panel1", {403, 14, 73, 25}, nullptr},
            {"b7", "Panel1", {483, 14, 73, 25}, nullptr},
            {"b8", "Panel1", {563, 14, 73, 25}, nullptr},
            {"Button7", "Panel1", {731, 14, 64, 24}, "Анонимно"},
            {"Label1", "sTabSheet3", {488, 200, 117, 13}, "Настройки операторов"},
            {"mStrGrid", "sTabSheet3", {360, 224, 433, 145}, nullptr},
            {"NameEd", "sTabSheet3", {360, 384, 121, 21}, ""},
            {"LinkEd", "sTabSheet3", {488, 384, 177, 21}, ""},
            {"Button11", "sTabSheet3", {674, 381, 57, 25}, "Добавить"},
            {"Button12", "sTabSheet3", {738, 381, 57, 25}, "Удалить"},
            {"SetBTN", "sTabSheet3", {480, 440, 217, 25}, "Обновить данные"},
            {"sLabel1",
             "sTabSheet3",
             {416, 488, 341, 39},
             "Для ввода дополнительных адресов по отправке СМС необходимо\n"
             "- ввести в перове поле название кнопки не более 8 символов\n"
             "- ввести адрес в Интернете для выхода по нажатию кнопки"},
            {"glGroupBox1", "sTabSheet3", {40, 152, 273, 257}, nullptr},
            {"Button9", "glGroupBox1", {75, 87, 145, 25}, "О программе"},
            {"sButton1", "glGroupBox1", {80, 216, 137, 25}, "Список операторов"},
            {"sWebLabel1", "sTabSheet3", {155, 587, 471, 13}, nullptr},
        };
        for (const Control& c : controls) {
            QWidget* widget = w.Get(c.name);
            QVERIFY2(widget != nullptr, c.name);
            QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
            if (auto* label = qobject_cast<QLabel*>(widget); label && c.text != nullptr) {
                // Labels grow with a font wider than the design's, from the same corner.
                QCOMPARE(widget->pos(), c.geometry.topLeft());
                QVERIFY2(widget->width() >= c.geometry.width() &&
                             widget->height() >= c.geometry.height(),
                         c.name);
                QVERIFY2(widget->width() >= label->sizeHint().width() &&
                             widget->height() >= label->sizeHint().height(),
                         c.name);
            } else {
                QCOMPARE(widget->geometry(), c.geometry);
            }
            if (c.text == nullptr) continue;
            QString text;
            if (auto* b = qobject_cast<QPushButton*>(widget)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
            if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->text();
            QCOMPARE(text, QString::fromUtf8(c.text));
        }
        QCOMPARE(w.Get<velmora::TglGroupBox>("glGroupBox1")->title(), QStringLiteral("Настройки "));

        for (const char* name : {"NameEd", "LinkEd", "mStrGrid"}) {
            QCOMPARE(w.Get(name)->palette().color(QPalette::Base), QColor(234, 234, 234));
        }
        QCOMPARE(w.Get("sLabel1")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QCOMPARE(w.Get("sWebLabel1")->palette().color(QPalette::WindowText), QColor(Qt::white));

        for (QPushButton* b : form.findChildren<QPushButton*>()) {
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        }

        velmora::StrGridView* view = w.view();
        const velmora::TmStrGrid* grid = w.grid();
        QCOMPARE(grid->ColCount(), 3);
        QCOMPARE(grid->FixedCols(), 0);
        QCOMPARE(grid->FixedRows(), 1);
        QCOMPARE(view->columnWidth(0), 125);
        QCOMPARE(view->columnWidth(1), 238);
        QCOMPARE(view->columnWidth(2), 64);
        QCOMPARE(view->rowHeight(1), 16);
        QCOMPARE(grid->KeyType(), velmora::soString);
        QCOMPARE(grid->KeyPos(), 1);
        QCOMPARE(grid->KeyLen(), 2147483647);
        QCOMPARE(grid->UseFixed(), velmora::hfNot);
        QCOMPARE(grid->SearchSubstring(), false);
    }

    void tabOrder_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");
        // Focus order differs from screen order: Button7 is at the far right (x 731) but comes
        // between b6 and b7.
        QTest::newRow("Panel1") << 0 << QStringList{"b1", "b2",      "b3", "b4", "b5",
                                                    "b6", "Button7", "b7", "b8"};
        QTest::newRow("settings page")
            << 1 << QStringList{"Button9", "sButton1", "mStrGrid", "Button11",
                                "NameEd",  "LinkEd",   "Button12", "SetBTN"};
        QTest::newRow("contacts page")
            << 2
            << QStringList{
                   "SearchEd",          "ContactsGrid",  "ContactNameEd",    "ContactNumberEd",
                   "ContactNoteEd",     "ContactAddBtn", "ContactChangeBtn", "ContactDeleteBtn",
                   "ImportBtn",         "ExportBtn",     "TemplatesList",    "TemplateUpBtn",
                   "TemplateDownBtn",   "TemplateEd",    "TemplateAddBtn",   "TemplateChangeBtn",
                   "TemplateDeleteBtn", "RecentList",    "RememberBox",      "ClearRecentBtn"};
    }
    void tabOrder() {
        QFETCH(int, page);
        QFETCH(QStringList, order);

        Window w(Table(8));
        QVERIFY(w.Show());
        // QTabWidget hides the pages that are not current, so without this the isVisibleTo() test
        // below would drop the controls of the page under test.
        w.pg()->setCurrentIndex(page);
        // The widgets Tab reaches, in the order it reaches them (as focusNextPrevChild walks
        // the chain), from the first one on. Walking the chain needs no active window, which
        // other programs on a shared test display may take away.
        QWidget* first = w.Get(qPrintable(order.front()));
        QStringList reached{first->objectName()};
        // The chain is a ring. Coming back to first ends the walk when a control is missing, and
        // the shorter list then fails the comparison instead of looping forever.
        for (QWidget* next = first->nextInFocusChain();
             next != first && reached.size() < order.size(); next = next->nextInFocusChain()) {
            // The chain also holds widgets Tab skips, such as labels, panels and controls on
            // hidden pages.
            if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
                next->isVisibleTo(&w.form())) {
                reached << next->objectName();
            }
        }
        QCOMPARE(reached, order);
    }

    // The click on Button9 returns only once the box is closed, so a timer running in the box's
    // own event loop has to inspect and close it.
    void aboutBoxIsModal() {
        Window w(Table(1));
        QVERIFY(w.Show());
        QString title;
        QString version;
        bool modal = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<velmora::AboutBox*>(QApplication::activeModalWidget());
            // The box is not up yet; the next tick, 10 ms later, looks again.
            if (box == nullptr) return;
            // Stopping only here makes isActive() a witness: if no about box ever appeared, the
            // timer would still be running after the click.
            poll.stop();
            title = box->windowTitle();
            version = box->VersionText();
            modal = box->isModal();
            // Ends the modal loop. The values are copied out first because the box may be gone
            // once the click returns.
            box->accept();
        });
        poll.start();
        w.Click("Button9");
        QVERIFY(!poll.isActive());  // the click returned after the box was closed
        QCOMPARE(title, QStringLiteral("О программе Velmora"));
        QCOMPARE(version, QStringLiteral("Версия " VELMORA_VERSION));
        QVERIFY(modal);
    }

    void linkLabelOpensTheMakersSite() {
        Window w(Table(1));
        QVERIFY(w.Show());
        auto* label = w.Get<velmora::LinkLabel>("sWebLabel1");
        QCOMPARE(label->toolTip(), QStringLiteral("ПОсетить сайт автора."));
        QCOMPARE(label->url(), QUrl(QStringLiteral(VELMORA_MAKER_URL)));
        QVERIFY(!label->text().isEmpty());

        // Set up before the click, so that the opened address lands in sink.urls.
        velmora::UrlSink sink({label->url().scheme()});
        // sWebLabel1 sits on sTabSheet3, which is index 1, and has to be showing to be clicked.
        w.pg()->setCurrentIndex(1);
        QTest::mouseClick(label, Qt::LeftButton);
        sink.Release();
        // Comparing whole lists also rules out a second opening from one click.
        QCOMPARE(sink.urls, QList<QUrl>{label->url()});
    }

private:
    // QtTest runs all tests on one object, so this outlives each Window.
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return RunMainWindowTest<WindowLayoutTest>(argc, argv); }

#include "window_layout_test.moc"
