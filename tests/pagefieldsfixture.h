#pragma once

// What the window tests of the page fields share: the main window on a program folder of its
// own (its web profile apart, its boxes answered), a server on 127.0.0.1 for the pages, and
// the steps a user takes there: opening a page by its button, putting the focus in a field,
// typing with real keys.
//
//   class MyTest : public PageFieldsFixture { Q_OBJECT ... };
//   QVERIFY(LoadByButton("b1", "/one"));   // the button whose operator serves /one
//   QVERIFY(Focus("text"));
//   TypeInto(View()->focusProxy(), "Привет\n");   // \n as the Return key

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <filesystem>
#include <memory>

#include "app/window/osnovn.h"
#include "platform/web/fields/fieldinsertaction.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace velmora {

inline constexpr int kTimeoutMs = 30000;

// text as a JavaScript string literal.
inline QString Js(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Keys as a keyboard sends them: Latin-1 through keyClicks, anything else as events that
// carry the character (what a Russian layout sends), a line break as the Return key.
inline void TypeInto(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (ch.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(ch));
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

// No slots of its own: QtTest runs the slots of the test class that derives from it.
class PageFieldsFixture : public QObject {
protected:
    void OpenWindow() {
        form_.reset();
        form_ = std::make_unique<TMainForm>(std::filesystem::path(program_.path().toStdString()));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get(), kTimeoutMs));
    }

    QWebEngineView* View() const {
        return form_->findChild<WebView*>(QStringLiteral("wb"))->view();
    }

    QVariant Run(const QString& code, quint32 world = QWebEngineScript::MainWorld) {
        QVariant result;
        bool done = false;
        View()->page()->runJavaScript(code, world, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, kTimeoutMs)) qWarning() << "no answer:" << code;
        return result;
    }

    // Presses the operator button on the first page, as a user does, and waits for the page
    // at path to have loaded and the view to hold the focus.
    bool LoadByButton(const char* button, const QString& path) {
        QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
        form_->findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(0);
        QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&] {
                    return View()->url() == server_.url(path) && !loaded.isEmpty() &&
                           loaded.back().value(0).toBool();
                },
                kTimeoutMs)) {
            return false;
        }
        View()->setFocus();
        return QTest::qWaitFor([&] { return View()->focusProxy()->hasFocus(); }, 5000);
    }

    // Gives field id the focus as a user's click does (the page's focus handlers run).
    bool Focus(const QString& id) {
        return Run(QStringLiteral("(() => { const f = document.getElementById(%1); f.focus();"
                                  " return document.activeElement === f; })()")
                       .arg(Js(id)))
            .toBool();
    }

    QString Value(const QString& id) {
        return Run(QStringLiteral("document.getElementById(%1).value").arg(Js(id))).toString();
    }

    FieldInsertAction* Action(const QString& caption) const {
        for (auto* action : View()->findChildren<FieldInsertAction*>()) {
            if (action->text() == caption) return action;
        }
        return nullptr;
    }

    TestHttpServer server_;
    QTemporaryDir program_;
    QTemporaryDir profile_;
    std::unique_ptr<TMainForm> form_;
    BoxAnswerer answerer_;
};

}  // namespace velmora
