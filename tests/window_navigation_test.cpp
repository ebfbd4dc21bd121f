// What the main window asks its browser to open: the operator buttons, the anonymous page,
// the operator list, and the error box when the browser refuses.

#include "windowtest.h"

using namespace velmora::windowtest;

// Clicks the main window's buttons and reads back, from the browser that Window supplies, which
// addresses were requested and which page was showing at the time. Request 0 is already there
// before any click, so clicks are counted from index 1. Setting refusal makes navigation fail with
// that message, and resetting it lets navigation succeed again.
class WindowNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void init() { answerer_.Clear(); }

    void operatorButtonsOpenTheirAddresses() {
        Window w(Table(9));
        QVERIFY(w.Show());
        for (int k = 1; k <= 8; ++k) {
            w.Click(qPrintable(QStringLiteral("b%1").arg(k)));
        }
        w.Click("Button7");

        QStringList opened;
        for (size_t i = 1; i < w.browser().requests.size(); ++i) {
            opened << w.browser().requests[i].address;
        }
        // Order counts: eight table addresses, then Button7's, although the table was built with
        // 9.
        QCOMPARE(opened, Addresses(8) << QStringLiteral("http://" VELMORA_MAKER_HOST "/sms.php"));

        // Seven rows plus this one make it the eighth, hence b8. The table is written before
        // Open() so that the new window reads it. The address must arrive as typed, neither
        // punycoded nor percent-encoded.
        w.WriteTable(Table(7) + Cp(QStringLiteral("Кириллица|http://пример.рф/путь|\r\n")).c_str());
        w.Open();
        QVERIFY(w.Show());
        w.Click("b8");
        QCOMPARE(w.browser().requests.back().address, QStringLiteral("http://пример.рф/путь"));
        QCOMPARE(answerer_.errors, QStringList());
    }

    void operatorListNavigatesThenShowsPageZero() {
        Window w(Table(2));
        QVERIFY(w.Show());
        w.Click("sButton1");
        QCOMPARE(w.browser().requests.size(), size_t{2});
        QCOMPARE(w.browser().requests[1].address,
                 w.ProgramPath() + QStringLiteral("/html/spisok.htm"));
        // Page 1 was still showing when the request came, so navigation precedes the switch to
        // page 0; a refusal can therefore leave page 1 in view.
        QCOMPARE(w.browser().requests[1].page, 1);
        QCOMPARE(w.pg()->currentIndex(), 0);
    }

    // The last character's code decides: above the point (0x2E) one is added, as for "5" (0x35) or
    // "»"; at or below it none is, as for ")" (0x29).
    void refusedNavigationShowsTheErrorBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("pageAfter");

        QTest::newRow("operator list: page 1 stays shown")
            << "sButton1" << QStringLiteral("Не удалось открыть адрес «x»")
            << QStringLiteral("Не удалось открыть адрес «x».") << 1;
        QTest::newRow("operator button, letter last")
            << "b1" << QStringLiteral("Отказано") << QStringLiteral("Отказано.") << 0;
        QTest::newRow("anonymous page, point last")
            << "Button7" << QStringLiteral("Отказано.") << QStringLiteral("Отказано.") << 0;
        QTest::newRow("below the point: no point added")
            << "b2" << QStringLiteral("Отказано (код 5)") << QStringLiteral("Отказано (код 5)")
            << 0;
        QTest::newRow("a point above the last character: added")
            << "b3" << QStringLiteral("Отказано: 5") << QStringLiteral("Отказано: 5.") << 0;
    }
    void refusedNavigationShowsTheErrorBox() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, boxText);
        QFETCH(int, pageAfter);

        Window w(Table(3));
        QVERIFY(w.Show());
        // Set after Show(), so the refusal meets the clicked button's request.
        w.browser().refusal = message;
        w.Click(qPrintable(button));
        QCOMPARE(answerer_.errors, QStringList{boxText});
        QCOMPARE(w.pg()->currentIndex(), pageAfter);

        // The program goes on.
        w.browser().refusal.reset();
        w.Click("sButton1");
        QCOMPARE(w.pg()->currentIndex(), 0);
        // Still the one box from the refusal: the successful click added none.
        QCOMPARE(answerer_.errors.size(), 1);
    }

private:
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return RunMainWindowTest<WindowNavigationTest>(argc, argv); }

#include "window_navigation_test.moc"
