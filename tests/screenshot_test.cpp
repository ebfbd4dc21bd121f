// Pictures of both pages of the main window, as a user sees them after start-up with the
// shipped table and start page, written to <build>/screenshots/page0.png and page1.png, and
// of the about box (about.png).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <filesystem>

#include "app/aboutbox.h"
#include "app/osnovn.h"
#include "platform/errorbox.h"
#include "platform/webengineenv.h"
#include "platform/webview.h"

using velmora::TMainForm;

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        velmora::SetErrorBoxHook([](const QString& text) { qWarning() << "error box:" << text; });
        QVERIFY(program_.isValid() && profile_.isValid());
        velmora::WebView::SetProfileStoragePath(profile_.path());
        const QDir html(QStringLiteral(VELMORA_HTML_DIR));
        QVERIFY(QDir().mkpath(program_.filePath("html")));
        for (const QString& name : html.entryList(QDir::Files)) {
            QVERIFY(QFile::copy(html.filePath(name), program_.filePath("html/" + name)));
        }
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_SHIPPED_TABLE), program_.filePath("dat.fdf")));
        QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
    }

    void bothPages() {
        TMainForm form(std::filesystem::path(program_.path().toStdString()));
        auto* wb = form.findChild<velmora::WebView*>(QStringLiteral("wb"));
        QSignalSpy loads(wb->view(), &QWebEngineView::loadFinished);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
        QVERIFY(loads.front().front().toBool());

        // The start page has a white column on a light background: wait until the view shows
        // it rather than its blank first frame.
        const QPoint wbCentre = wb->mapTo(&form, wb->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(form.grab().toImage().pixelColor(wbCentre) == QColor(Qt::white),
                                 30000);
        const QImage page0 = form.grab().toImage();
        QVERIFY(page0.save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/page0.png")));
        QCOMPARE(page0.size(), QSize(819, 641));
        // The grey border of Panel2 around the view.
        const QPoint panel2 =
            form.findChild<QWidget*>(QStringLiteral("Panel2"))->mapTo(&form, QPoint(2, 2));
        QCOMPARE(page0.pixelColor(panel2), QColor(128, 128, 128));

        form.findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(1);
        const QImage page1 = form.grab().toImage();
        QVERIFY(page1.save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/page1.png")));
        // The edit boxes' light grey.
        auto* nameEd = form.findChild<QWidget*>(QStringLiteral("NameEd"));
        QCOMPARE(page1.pixelColor(nameEd->mapTo(&form, nameEd->rect().center())),
                 QColor(234, 234, 234));
    }

    void aboutBox() {
        velmora::AboutBox box;
        box.SetTablePath(QStringLiteral("/home/user/.local/share/velmora/dat.fdf"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/about.png")));
    }

private:
    QTemporaryDir program_;
    QTemporaryDir profile_;
};

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QStandardPaths::setTestModeEnabled(true);
    ScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screenshot_test.moc"
