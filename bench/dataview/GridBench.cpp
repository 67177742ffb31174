// How long the result grid takes to show a search result of Area_A's shape
// (날짜 and 70 reading columns, one row every 10 minutes) and to scroll
// through it. The result is built in memory: this measures the grid alone.

#include "common/DateText.h"
#include "platform/core/Stamp.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cmath>

using velmora::data::Column;
using velmora::data::FieldType;
using velmora::data::ResultSet;

namespace {

ResultSet areaA(int days)
{
    const int rows = days * 144;
    ResultSet r;
    Column date;
    date.name = QStringLiteral("날짜");
    date.type = FieldType::DateTime;
    const std::int64_t start = velmora::stampFromCivil(2021, 1, 1);
    for (int i = 0; i < rows; ++i)
        date.stamps.push_back(start + std::int64_t(i) * 600000);
    date.nulls.assign(rows, false);
    r.columns.push_back(std::move(date));
    for (int c = 0; c < 70; ++c) {
        Column v;
        v.name = QStringLiteral("센서 %1").arg(c + 1);
        v.type = FieldType::Float;
        v.displayFormat = QStringLiteral("0.000");
        v.floats.resize(rows);
        for (int i = 0; i < rows; ++i)
            v.floats[i] = std::sin(i * 0.001 + c) * 10.0;
        v.nulls.assign(rows, false);
        r.columns.push_back(std::move(v));
    }
    for (int i = 0; i < rows; ++i)
        r.order.push_back(std::uint32_t(i));
    return r;
}

void setUpGrid(velmora::widgets::DataGrid& grid)
{
    grid.resultModel()->dateTimeText = [](const QDateTime& t) { return velmora::dateTimeText(t); };
    grid.resize(964, 515);
    grid.show();
}

// Attach, make the newest row current and paint once: what the user waits for.
void BM_AttachAndPaint(benchmark::State& state)
{
    const ResultSet r = areaA(int(state.range(0)));
    velmora::widgets::DataGrid grid;
    setUpGrid(grid);
    for (auto _ : state) {
        grid.setResult(nullptr);
        grid.setResult(&r);
        for (int c = 1; c < grid.colCount(); ++c)
            grid.setShowBands(c, true);
        benchmark::DoNotOptimize(grid.grab());
    }
    state.counters["rows"] = r.rowCount();
}
BENCHMARK(BM_AttachAndPaint)->Arg(365)->Arg(5 * 365)->Unit(benchmark::kMillisecond);

// One page down and repaint, anywhere in the result.
void BM_ScrollPage(benchmark::State& state)
{
    const ResultSet r = areaA(int(state.range(0)));
    velmora::widgets::DataGrid grid;
    setUpGrid(grid);
    grid.setResult(&r);
    QScrollBar* bar = grid.verticalScrollBar();
    int at = 0;
    for (auto _ : state) {
        at = (at + bar->pageStep() * 997) % qMax(1, bar->maximum());
        bar->setValue(at);
        benchmark::DoNotOptimize(grid.grab());
    }
}
BENCHMARK(BM_ScrollPage)->Arg(5 * 365)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
