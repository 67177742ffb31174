// The chart window against a running sample server (run.sh starts one on the
// five-year sample), each figure side by side with its reference in the same
// process:
//
//   - opening a window (constructor to set-up done) beside the data layer
//     alone fetching the three area tables, and the peak memory growth of
//     each beside the three results' size;
//   - the sensor index (76 look-ups);
//   - every sensor checked: the first full drawing with the legend's
//     look-ups, a scroll-drag frame, plain QCustomPlot drawing the same points
//     at width 2, and one legend drawing.
//
//   QT_QPA_PLATFORM=offscreen bench_chartview --address 127.0.0.31 [--runs 5]

#include "chartview/ChartView.h"
#include "chartview/ChartViewLogic.h"
#include "common/AreaLetters.h"
#include "platform/chart/Chart.h"
#include "platform/core/Stamp.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/CheckTree.h"
#include "site/Site.h"
#include "support/BenchTiming.h"
#include "support/PrivateSettings.h"
#include "support/ProcessMemory.h"
#include "support/SiteConnect.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using Clock = std::chrono::steady_clock;
using velmora::data::Query;
using velmora::data::ResultSet;
using velmora::test::median;

namespace {

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Peak memory growth of one piece of work, in MB.
double peakGrowthMb(const std::function<void()>& work)
{
    return double(velmora::test::peakGrowthBytes(work)) / (1024.0 * 1024.0);
}

double resultMb(const ResultSet& r)
{
    double bytes = 0;
    for (const auto& c : r.columns)
        bytes += double(c.floats.size() + c.integers.size() + c.stamps.size()) * 8.0 + double(c.nulls.size()) / 8.0;
    return bytes / (1024.0 * 1024.0);
}

// The data layer alone: the three area queries of the set-up.
std::vector<std::unique_ptr<Query>> fetchAreas(velmora::Site& site)
{
    std::vector<std::unique_ptr<Query>> queries;
    for (int i = 0; i < 3; ++i) {
        auto q = std::make_unique<Query>();
        q->setConnection(site.DBConnection);
        q->setSql(velmora::chartview::areaQuerySql(velmora::AreaLetters[std::size_t(i)]));
        q->open();
        queries.push_back(std::move(q));
    }
    return queries;
}

TFChartView* openWindow(velmora::Site& site)
{
    auto* w = new TFChartView(site, nullptr);
    w->create();
    return w;
}

void checkAll(TFChartView* w, bool on)
{
    for (int root : {4, 26})
        w->RzCheckTree1->changeState(w->RzCheckTree1->node(root),
                                     on ? velmora::widgets::Checked : velmora::widgets::Unchecked);
}

// Plain QCustomPlot drawing the same points: one graph per bound series,
// data copied in before timing, adaptive sampling on, pen width 2.
double plainQCustomPlot(TFChartView* w, QSize size, int runs)
{
    QCustomPlot plot;
    plot.resize(size);
    plot.show();
    double keyMin = 1e300, keyMax = -1e300;
    for (const auto& area : w->SeriesByArea)
        for (const velmora::chart::TimeSeries* s : area) {
            if (!s || !s->active())
                continue;
            // The bound result's own columns (the rows are in time order).
            const ResultSet& r = s->query()->result();
            const auto& x = r.columns[0];
            const auto& y = r.columns[std::size_t(r.columnIndex(s->title()))];
            QVector<QCPGraphData> data;
            data.reserve(r.rowCount());
            for (int i = 0; i < r.rowCount(); ++i) {
                const std::size_t row = r.order[std::size_t(i)];
                const double key = velmora::daySerialFromStamp(x.stamps[row]);
                data.append(QCPGraphData(key, y.nulls[row] ? qQNaN() : y.floats[row]));
                keyMin = std::min(keyMin, key);
                keyMax = std::max(keyMax, key);
            }
            QCPGraph* g = plot.addGraph();
            g->data()->set(data, true);
            g->setPen(QPen(s->color(), 2));
            g->setAdaptiveSampling(true);
        }
    plot.xAxis->setRange(keyMin, keyMax);
    plot.yAxis->setRange(-2, 2);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        times.push_back(msSince(t0));
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QCommandLineParser p;
    p.addOption({"address", "the server as typed at log-in (host or host,port)", "address", "127.0.0.1"});
    p.addOption({"runs", "repetitions of each figure", "runs", "5"});
    p.addOption({"drawing-only", "only the figures of the checked sensors (for profiling)"});
    p.process(app);
    const int runs = std::max(1, p.value("runs").toInt());

    const velmora::test::PrivateSettings settings;
    velmora::Site site;
    site.Limit = 2.0;
    velmora::test::connectSite(site, p.value("address"));

    // --- Opening a window beside the data layer's fetch of the three tables.
    if (!p.isSet("drawing-only")) {
        delete openWindow(site);  // first sight of the columns writes their colours
        std::vector<double> fetch, open;
        double fetchPeak = 0, openPeak = 0, results = 0;
        for (int i = 0; i < runs; ++i) {
            fetchPeak = std::max(fetchPeak, peakGrowthMb([&] {
                const auto t0 = Clock::now();
                auto queries = fetchAreas(site);
                fetch.push_back(msSince(t0));
                results = 0;
                for (const auto& q : queries)
                    results += resultMb(q->result());
            }));
            openPeak = std::max(openPeak, peakGrowthMb([&] {
                const auto t0 = Clock::now();
                TFChartView* w = openWindow(site);
                open.push_back(msSince(t0));
                delete w;
            }));
        }
        const double f = median(fetch), o = median(open);
        std::printf("| opening a chart window (constructor to set-up done) | %.0f ms | data layer alone, three area "
                    "tables: %.0f ms | %.2f x | <= 1.3 x |\n",
                    o, f, o / f);
        std::printf("| peak memory growth, window | %.0f MB | three results' size: %.0f MB (fetch alone peaks at "
                    "%.0f MB) | %.2f x | <= 1.2 x |\n",
                    openPeak, results, fetchPeak, openPeak / results);
    }

    // --- The sensor index (rebuilt in a window of its own: the rows lose the
    // slots of their series).
    if (!p.isSet("drawing-only")) {
        TFChartView* w = openWindow(site);
        std::vector<double> times;
        for (int i = 0; i < std::max(runs, 10); ++i) {
            w->kbmMemTable1->emptyTable();
            const auto t0 = Clock::now();
            w->BuildSensorIndex();
            times.push_back(msSince(t0));
        }
        std::printf("| BuildSensorIndex (%d rows, 76 look-ups) | %.1f ms | | | <= 100 ms |\n", w->kbmMemTable1->rowCount(),
                    median(times));
        delete w;
    }

    TFChartView* w = openWindow(site);
    w->resize(1280, 800);
    w->show();
    app.processEvents();

    // --- Every sensor checked.
    {
        velmora::chart::ChartModel& chart = w->DBChart1->model();
        std::vector<double> first, scroll, legend, frame;
        std::size_t points = 0;
        for (int i = 0; i < runs; ++i) {
            checkAll(w, false);
            w->DBChart1->refresh();
            checkAll(w, true);
            const auto t0 = Clock::now();
            w->DBChart1->refresh();
            first.push_back(msSince(t0));
        }
        points = 0;
        int series = 0;
        for (const auto& area : w->SeriesByArea)
            for (const velmora::chart::TimeSeries* s : area)
                if (s && s->active()) {
                    points += s->pointCount();
                    ++series;
                }
        // A scroll-drag frame: the axes moved by a few pixels, then drawn.
        velmora::chart::Axis& time = chart.bottomAxis();
        velmora::chart::Axis& value = chart.leftAxis();
        for (int i = 0; i < std::max(runs, 20); ++i) {
            const double dt = (time.maximum() - time.minimum()) / 200.0 * ((i % 2) ? -1 : 1);
            const double dv = (value.maximum() - value.minimum()) / 150.0 * ((i % 2) ? -1 : 1);
            chart.scroll({{&time, time.minimum() + dt, time.maximum() + dt},
                          {&value, value.minimum() + dv, value.maximum() + dv}});
            const auto t0 = Clock::now();
            w->DBChart1->refresh();
            scroll.push_back(msSince(t0));
        }
        chart.undoZoom();
        w->DBChart1->refresh();
        for (int i = 0; i < std::max(runs, 10); ++i) {
            chart.refreshLegend();
            auto t0 = Clock::now();
            w->DBChart1->refresh();
            legend.push_back(msSince(t0));
            chart.leftAxis().setTitle(chart.leftAxis().title());
            t0 = Clock::now();
            w->DBChart1->refresh();
            frame.push_back(msSince(t0));
        }
        // The legend's look-ups alone: one per entry, as a legend drawing runs them.
        std::vector<double> lookUps;
        const QStringList codes = [&] {
            QStringList titles;
            for (const auto& area : w->SeriesByArea)
                for (const velmora::chart::TimeSeries* s : area)
                    if (s && s->active())
                        titles << s->title();
            return titles;
        }();
        for (int i = 0; i < std::max(runs, 10); ++i) {
            const auto t0 = Clock::now();
            for (const QString& code : codes)
                w->DBChart1GetLegendText(code);
            lookUps.push_back(msSince(t0));
        }
        const QSize chartSize = w->DBChart1->size();
        const double plain = plainQCustomPlot(w, chartSize, std::max(runs, 5));
        std::printf("| every sensor checked (%d series, %zu points, chart %d x %d): first full drawing with the legend "
                    "| %.1f ms | plain QCustomPlot, same points, width 2: %.1f ms | | <= 60 ms |\n",
                    series, points, chartSize.width(), chartSize.height(), median(first), plain);
        std::printf("| scroll-drag frame | %.1f ms | | | <= 20 ms |\n", median(scroll));
        std::printf("| one legend drawing, %lld entries: their look-ups | %.1f ms | frame with the legend drawn anew "
                    "%.1f ms, the same frame without it %.1f ms | | <= 20 ms |\n",
                    static_cast<long long>(codes.size()), median(lookUps), median(legend), median(frame));
    }
    delete w;
    return 0;
}
