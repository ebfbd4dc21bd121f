// The compose box with 1,000 recipients opened and shown (what "Написать…" costs with a large
// selection), beside a baseline measured in the same run: a bare QListWidget of the same 1,000
// lines shown. Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include "app/queue/composebox.h"

namespace velmora {
namespace {

constexpr int kRecipients = 1000;

std::vector<Recipient> Recipients() {
    std::vector<Recipient> out;
    for (int i = 0; i < kRecipients; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "+7916%07d", i);
        out.push_back({u"Контакт номер " + std::u16string(1, u'А' + i % 32), number});
    }
    return out;
}

void BM_ComposeBoxOpens(benchmark::State& state) {
    const std::vector<Recipient> recipients = Recipients();
    const std::vector<OperatorChoice> operators = {{1, u"МТС", u"http://127.0.0.1/sms"}};
    const std::vector<std::u16string> templates = {u"Буду в семь", u"Перезвоню"};
    for (auto _ : state) {
        ComposeBox box(recipients, u"Привет", operators, 0, templates);
        box.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(box.isVisible());
    }
}
BENCHMARK(BM_ComposeBoxOpens)->Unit(benchmark::kMillisecond);

void BM_ComposeBoxOpens_Baseline_ListWidget(benchmark::State& state) {
    const std::vector<Recipient> recipients = Recipients();
    for (auto _ : state) {
        QListWidget list;
        QStringList lines;
        for (const Recipient& r : recipients) lines << QString::fromStdU16String(RecipientText(r));
        list.addItems(lines);
        list.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(list.isVisible());
    }
}
BENCHMARK(BM_ComposeBoxOpens_Baseline_ListWidget)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
