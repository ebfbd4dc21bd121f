// Pictures of the pages of the main window, as a user sees them after start-up with the
// shipped table and start page, written to <build>/screenshots/page0.png and page1.png, of the
// contacts page with a few contacts and texts (page2.png), of
// the about box (about.png), of the window's message boxes (box-*.png) and of the boxes the
// web view shows on a page's behalf: download-question.png, download-notice.png,
// notification-question.png and refused-address.png (the error box for a table row that is
// no web page).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "app/window/aboutbox.h"
#include "app/window/osnovn.h"
#include "platform/boxes/errorbox.h"
#include "platform/boxes/question.h"
#include "platform/system/webengineenv.h"
#include "platform/web/policy/downloadguard.h"
#include "platform/web/policy/navigationpolicy.h"
#include "platform/web/policy/permissionguard.h"
#include "platform/web/webview.h"
#include "testsupport.h"

using velmora::TMainForm;

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        WarnOfErrorBoxes();
        QVERIFY(program_.isValid() && profile_.isValid());
        velmora::WebView::SetProfileStoragePath(profile_.path());
        QVERIFY(velmora::CopyFolder(QStringLiteral(VELMORA_HTML_DIR), program_.filePath("html")));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_SHIPPED_TABLE), program_.filePath("dat.fdf")));
        QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
    }

    void cleanupTestCase() { velmora::SetMessageBoxHook({}); }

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

    // The contacts page with a few contacts, templates and recent texts: page2.png (the
    // README's picture).
    void contactsPage() {
        QTemporaryDir folder;
        QVERIFY(velmora::CopyFolder(QStringLiteral(VELMORA_HTML_DIR), folder.filePath("html")));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_SHIPPED_TABLE), folder.filePath("dat.fdf")));
        QVERIFY(velmora::WriteCp1251File(
            folder.filePath("contacts.fdf"),
            QStringLiteral("Имя|Номер|Заметка|\r\n"
                           "Анна Смирнова|+79031112233|мобильный|2\r\n"
                           "Иван Петров|+79161234567|мобильный|1\r\n"
                           "Иван Петров|+74951234567|рабочий|\r\n"
                           "Мама|+79265550011||3\r\n"
                           "Дача|+74967654321|стационарный|\r\n"
                           "Сергей (Лондон)|+442079460958|мобильный|\r\n")));
        QVERIFY(velmora::WriteCp1251File(
            folder.filePath("texts.fdf"),
            QStringLiteral("Вид|Текст|\r\nЗапоминать|да|\r\n"
                           "Шаблон|Перезвоню позже|\r\n"
                           "Шаблон|Я в пути, буду через 15 минут|\r\n"
                           "Шаблон|С днём рождения! Счастья и здоровья!|\r\n"
                           "Недавний|Буду в семь, купи хлеба|\r\n"
                           "Недавний|Встречаемся у метро в 18:30|\r\n")));
        TMainForm form(std::filesystem::path(folder.path().toStdString()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(2);
        form.findChild<QLineEdit*>(QStringLiteral("ContactNameEd"))
            ->setText(QStringLiteral("Ольга"));
        form.findChild<QLineEdit*>(QStringLiteral("ContactNumberEd"))
            ->setText(QStringLiteral("8 (905) 765-43-21"));
        const QImage page2 = form.grab().toImage();
        QVERIFY(page2.save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/page2.png")));
        QCOMPARE(form.Contacts().Book().Count(), 6);
    }

    void aboutBox() {
        velmora::AboutBox box;
        box.SetTablePath(QStringLiteral("/home/user/.local/share/velmora/dat.fdf"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/about.png")));
    }

    // The window's own message boxes, shown through its real code paths (no hooks):
    // box-name.png (a refused name), box-unread.png (dat.fdf found unreadable at start),
    // box-replace.png (the question before replacing it), box-save.png (a failed save).
    void messageBoxes() {
        {
            TMainForm form(std::filesystem::path(program_.path().toStdString()));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(1);
            form.findChild<QLineEdit*>(QStringLiteral("NameEd"))
                ->setText(QStringLiteral("Имя|часть"));
            bool answered = false;
            AnswerNextBox(QStringLiteral("box-name.png"), QMessageBox::Ok, &answered);
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Button11")),
                              Qt::LeftButton);
            QVERIFY(answered);
        }
        {
            QTemporaryDir unread;
            QVERIFY(QDir().mkpath(unread.filePath("html")));
            QCOMPARE(::mkfifo(QFile::encodeName(unread.filePath("dat.fdf")).constData(), 0644), 0);
            TMainForm form(std::filesystem::path(unread.path().toStdString()));
            bool answered = false;
            AnswerNextBox(QStringLiteral("box-unread.png"), QMessageBox::Ok, &answered);
            form.show();
            QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
            form.findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(1);
            form.findChild<QLineEdit*>(QStringLiteral("NameEd"))->setText(QStringLiteral("Новый"));
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Button11")),
                              Qt::LeftButton);
            answered = false;
            AnswerNextBox(QStringLiteral("box-replace.png"), QMessageBox::No, &answered);
            form.close();
            QVERIFY(answered);
        }
        {
            QTemporaryDir folder;
            QVERIFY(QFile::copy(QStringLiteral(VELMORA_SHIPPED_TABLE), folder.filePath("dat.fdf")));
            TMainForm form(std::filesystem::path(folder.path().toStdString()));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(1);
            form.findChild<QLineEdit*>(QStringLiteral("NameEd"))->setText(QStringLiteral("Новый"));
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Button11")),
                              Qt::LeftButton);
            // No room for the new file: a limit on file sizes, lifted once the box is up.
            velmora::FileSizeLimit limit(16);
            QVERIFY(limit.active());
            bool answered = false;
            AnswerNextBox(QStringLiteral("box-save.png"), QMessageBox::Discard, &answered,
                          [&] { limit.Lift(); });
            form.close();
            QVERIFY(answered);
        }
    }

    void webViewBoxes() {
        const auto save = [](const std::unique_ptr<QMessageBox>& box, const char* name) {
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            QVERIFY(
                box->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/") + QLatin1String(name)));
        };
        const std::unique_ptr<QMessageBox> question = velmora::MakeMessageBox(
            nullptr,
            velmora::QuestionBox(velmora::DownloadGuard::SaveQuestion(
                {QStringLiteral("Тарифы и условия отправки SMS.pdf"), 1572864,
                 QStringLiteral("www.operator.example"), QStringLiteral("/home/user/Загрузки")})));
        QCOMPARE(question->defaultButton()->text(), QStringLiteral("Отмена"));
        save(question, "download-question.png");
        save(velmora::MakeMessageBox(
                 nullptr, velmora::DownloadGuard::Notice(
                              QStringLiteral("/home/user/Загрузки/Тарифы (1).pdf"), true)),
             "download-notice.png");
        const std::unique_ptr<QMessageBox> notifications = velmora::MakeMessageBox(
            nullptr, velmora::QuestionBox(velmora::PermissionGuard::NotificationQuestion(
                         QUrl(QStringLiteral("https://www.operator.example")))));
        QCOMPARE(notifications->defaultButton()->text(), QStringLiteral("Запретить"));
        save(notifications, "notification-question.png");
    }

    void refusedAddressBox() {
        // The real box, as the window's button shows it for a row holding a script.
        QFile table(program_.filePath("dat.fdf"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("Name|Link|\r\nScript|javascript:alert(document.cookie)|\r\n");
        table.close();
        velmora::SetMessageBoxHook({});
        TMainForm form(std::filesystem::path(program_.path().toStdString()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            text = box->text();
            box->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/refused-address.png"));
            box->button(QMessageBox::Ok)->click();
        });
        form.OperatorButton(1)->click();
        WarnOfErrorBoxes();
        QCOMPARE(text, velmora::ErrorBoxText(velmora::RefusedAddressText(
                           QStringLiteral("javascript:alert(document.cookie)"))));
    }

private:
    // An error box nobody expects is answered and reported instead of blocking the test; the
    // window's other boxes are shown for real.
    static void WarnOfErrorBoxes() {
        velmora::SetMessageBoxHook([](const velmora::MessageBoxSpec& content)
                                       -> std::optional<QMessageBox::StandardButton> {
            if (!velmora::IsErrorBox(content)) return std::nullopt;
            qWarning() << "error box:" << content.text;
            return QMessageBox::Ok;
        });
    }

    // Waits for the next message box, saves its picture under name and presses answer.
    void AnswerNextBox(const QString& name, QMessageBox::StandardButton answer, bool* answered,
                       std::function<void()> before = {}) {
        auto* timer = new QTimer(this);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            if (before) before();
            QVERIFY(box->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/") + name));
            box->button(answer)->click();
            *answered = true;
        });
        timer->start();
    }

    QTemporaryDir program_;
    QTemporaryDir profile_;
};

int main(int argc, char** argv) { return velmora::RunWindowTest<ScreenshotTest>(argc, argv); }

#include "screenshot_test.moc"
