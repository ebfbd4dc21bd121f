// How soon a queue's number and text are in a page's fields: from the page's load event to the
// fields filled (PageFiller with formfill.js, a page served on 127.0.0.1 shaped like an
// operator's form with a +7 mask), beside a baseline measured in the same run: from the load
// event to the answer of an empty script in the same world, the floor of any work done there.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/queue/pagefiller.h"
#include "platform/system/webengineenv.h"
#include "platform/web/engineview.h"
#include "platform/web/pagescript.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"

namespace velmora {
namespace {

const char kPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>op</title>
</head><body><form action="/sent">
<label>Телефон <input id="phone" name="phone" value="+7 (___) ___-__-__"></label>
<label>Сообщение <textarea id="msg" name="msg"></textarea></label>
<img width="120" height="40" alt="captcha"><input id="captcha" name="captcha">
<button type="submit">Отправить</button></form>
<script>
const phone = document.getElementById('phone');
phone.addEventListener('input', () => {
  let d = phone.value.replace(/\D/g, '');
  if (d.startsWith('7')) d = d.slice(1);
  d = d.slice(0, 10).padEnd(10, '_');
  phone.value = `+7 (${d.slice(0,3)}) ${d.slice(3,6)}-${d.slice(6,8)}-${d.slice(8,10)}`;
});
</script></body></html>)";

struct Fixture {
    TestHttpServer server;
    WebView* web = nullptr;
    PageFiller* filler = nullptr;

    Fixture() {
        server.setPage("/op", kPage);
        web = new WebView();
        web->resize(800, 600);
        web->show();
        InstallPageScript(web->profile(), QStringLiteral("velmora-formfill"),
                          ReadPageScript(QStringLiteral("formfill.js"), "Form filling"));
        filler = new PageFiller(web->view(), nullptr, web);
    }
    ~Fixture() { delete web; }
};

Fixture* fixture = nullptr;

Fixture& Get() {
    if (fixture == nullptr) fixture = new Fixture();
    return *fixture;
}

// Waits for the view's load to finish, then times until done() says so.
template <class Done>
double TimeAfterLoad(Fixture& f, const Done& done) {
    QElapsedTimer clock;
    bool loaded = false;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(f.web->view(), &QWebEngineView::loadFinished, &loop, [&] {
        loaded = true;
        clock.start();
        done([&] {
            finished = true;
            loop.quit();
        });
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    f.web->view()->load(f.server.url("/op"));
    loop.exec();
    return loaded && finished ? clock.nsecsElapsed() / 1e9 : -1;
}

void BM_FilledAfterLoad(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        f.filler->FillNextPage("+79161234567", u"Буду в семь");
        QMetaObject::Connection c;
        const double seconds = TimeAfterLoad(
            f, [&](auto quit) { c = QObject::connect(f.filler, &PageFiller::filled, quit); });
        QObject::disconnect(c);
        if (seconds < 0) state.SkipWithError("not filled");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FilledAfterLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FilledAfterLoad_Baseline_EmptyScript(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        f.filler->Cancel();
        const double seconds = TimeAfterLoad(f, [&](auto quit) {
            f.web->view()->page()->runJavaScript(QStringLiteral("0"),
                                                 QWebEngineScript::ApplicationWorld,
                                                 [quit](const QVariant&) { quit(); });
        });
        if (seconds < 0) state.SkipWithError("no answer");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FilledAfterLoad_Baseline_EmptyScript)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir profile;
    velmora::WebView::SetProfileStoragePath(profile.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete velmora::fixture;  // the page goes before its profile
    return 0;
}
