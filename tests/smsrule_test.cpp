// The page script's SMS count (smscounter.js) and the program's (contacts/smscount.h) over
// the one table of cases (contacts/smscases.h), in the real web view: the compose box and the
// page's badge never disagree.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "contacts/smscases.h"
#include "contacts/smscount.h"
#include "platform/system/webengineenv.h"
#include "platform/web/engineview.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"

namespace velmora {

// Loads a blank page once, then counts each row of the case table twice, by script in that page
// and by CountSms, and holds both results to the row's expected figures. Qt Test calls
// initTestCase first, which builds the view the table test uses, and cleanupTestCase last, which
// deletes it. A failed check in initTestCase skips the table test.
class SmsRuleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(profile_dir_.isValid());
        QVERIFY(server_.isListening());
        WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
        server_.setPage("/blank", "<!doctype html><title>blank</title><textarea></textarea>");
        web_ = new WebView();
        web_->resize(400, 300);
        web_->show();
        // The spy is connected before load() starts, so the signal can't be missed.
        QSignalSpy loaded(web_->view(), &QWebEngineView::loadFinished);
        web_->view()->load(server_.url("/blank"));
        QVERIFY(loaded.wait(30000));
    }
    void cleanupTestCase() {
        delete web_;
        WebView::SetProfileStoragePath(QString());
    }

    void sameTableBothSides() {
        for (const SmsCase& c : SmsCases()) {
            const QString text = QString::fromStdU16String(c.text);
            // JSON quoting keeps quotes, backslashes and line breaks intact inside the script: a"b
            // travels as ["a\"b"], and [0] takes the text back out.
            const QByteArray literal =
                QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
            QVariant result;
            bool done = false;
            web_->view()->page()->runJavaScript(
                QStringLiteral("JSON.stringify(velmoraSms.count(%1[0]))")
                    .arg(QString::fromUtf8(literal)),
                QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                    result = v;
                    done = true;
                });
            // runJavaScript returns before the script has run; the wait spins the event loop until
            // the callback has filled result.
            QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
            const QJsonObject js = QJsonDocument::fromJson(result.toString().toUtf8()).object();
            const SmsCount expected{c.units, c.capacity, c.parts, c.sevenBit};
            // A missing or non-numeric field reads as -1, so a script that throws can't pass for a
            // count of 0.
            const SmsCount script{js.value("units").toInt(-1), js.value("capacity").toInt(-1),
                                  js.value("parts").toInt(-1), js.value("sevenBit").toBool()};
            QVERIFY2(script == expected, c.name);
            QVERIFY2(CountSms(c.text) == expected, c.name);
        }
    }

private:
    QTemporaryDir profile_dir_;
    TestHttpServer server_;
    WebView* web_ = nullptr;
};

}  // namespace velmora

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // Declared after app, so it is destroyed before it.
    velmora::SmsRuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "smsrule_test.moc"
