// Frame times of the chart layer side by side with plain QCustomPlot in the
// same process: offscreen, 1400 x 800, antialiased lines, ten series bound in
// place to a data-layer result built in memory (five years of 10-minute
// readings, and of 1-minute readings), zoomed to a week; the index memory of
// ten bound series; and a year of displacement profiles.
//
//   QT_QPA_PLATFORM=offscreen bench_chart [--quick]
//
// A frame is the time to draw every buffer of the widget (the copy to the
// screen that follows is the same for both). Medians of repeated frames.

#include "platform/chart/Chart.h"
#include "platform/chart/Envelope.h"
#include "platform/chart/Points.h"
#include "platform/core/Stamp.h"
#include "support/SyntheticReadings.h"

#include <QApplication>
#include <QPainter>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace velmora::chart;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(const std::function<void()>& frame, double budgetSeconds = 3.0)
{
    frame();  // warm-up: caches, first layout
    std::vector<double> times;
    const auto start = Clock::now();
    while (times.size() < 3 || (times.size() < 15 && std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds)) {
        const auto t0 = Clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double residentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

const QColor colors[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkCyan, Qt::magenta,
                         Qt::darkYellow, Qt::black, Qt::darkRed, Qt::darkBlue, Qt::gray};

struct Figures {
    double ours = 0;
    double floor = 0;
    double plain1 = 0;
    double plain2 = 0;
    double plain2Points = 0;
};

// Plain QCustomPlot: one QCPGraph per series (adaptive sampling on), data
// copied in before timing.
double plainFrame(const velmora::data::ResultSet& r, double keyMin, double keyMax, double width, bool squares)
{
    QCustomPlot plot;
    plot.resize(1400, 800);
    plot.show();
    for (int c = 1; c < r.columnCount(); ++c) {
        QCPGraph* g = plot.addGraph();
        QVector<QCPGraphData> data(int(r.rowCount()));
        for (int i = 0; i < r.rowCount(); ++i)
            data[i] = QCPGraphData(velmora::daySerialFromStamp(r.columns[0].stamps[std::size_t(i)]),
                                   r.columns[std::size_t(c)].floats[std::size_t(i)]);
        g->data()->set(data, true);
        g->setPen(QPen(colors[c - 1], width));
        g->setAdaptiveSampling(true);
        if (squares)
            g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 4));
    }
    plot.xAxis->setRange(keyMin, keyMax);
    plot.yAxis->setRange(-25, 25);
    return medianMs([&] { plot.replot(QCustomPlot::rpQueuedRefresh); }, 4.0);
}

Figures measure(const velmora::data::ResultSet& r, double days, bool quick)
{
    Figures f;
    Chart chart;
    chart.resize(1400, 800);
    ChartModel& m = chart.model();
    m.setTitle(QStringLiteral("기간별"));
    m.bottomAxis().setDateTimeLabels(QStringLiteral("MM-dd hh:mm:ss"), true);
    m.leftAxis().setAutomatic(false);
    m.leftAxis().setRange(-25, 25);
    m.legend().setTitle(QStringLiteral("List"));
    for (int c = 1; c < r.columnCount(); ++c) {
        TimeSeries& s = m.addTimeSeries();
        s.setTitle(r.columns[std::size_t(c)].name);
        s.setColor(colors[c - 1]);
        s.bind(r, 0, c);
        s.setPointSize(4, 4);
        s.setActive(true);
        s.setShowInLegend(true);
    }
    chart.show();
    chart.refresh();
    const double first = velmora::daySerialFromStamp(r.columns[0].stamps.front());
    const double last = velmora::daySerialFromStamp(r.columns[0].stamps.back());
    const double keyMax = days > 0 ? first + days : last;
    if (days > 0) {
        m.bottomAxis().setAutomatic(false);
        m.bottomAxis().setRange(first, keyMax);
    }
    f.ours = medianMs([&] { chart.refresh(); });

    // The floor: QPainter alone drawing the same lines and points on an image.
    const TimeOrder order(r, 0);
    PixelMap map;
    map.columns = 1400;
    map.height = 800;
    map.keyMin = first;
    map.keyMax = keyMax;
    map.valueMin = -25;
    map.valueMax = 25;
    ColumnBounds bounds;
    bounds.find(order, map);
    std::vector<EnvelopeLines> pictures;
    for (int c = 1; c < r.columnCount(); ++c) {
        const Readings readings(r, c, order);
        const MinMaxPyramid pyramid(readings);
        pictures.emplace_back();
        buildEnvelope(readings, pyramid, order, bounds, map, 4, pictures.back());
    }
    QImage image(1400, 800, QImage::Format_ARGB32_Premultiplied);
    PointSprites sprites;
    f.floor = medianMs([&] {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            LineStyle style;
            style.color = colors[i];
            paintEnvelope(p, pictures[i], style, &sprites);
        }
    });

    if (!quick) {
        f.plain1 = plainFrame(r, first, keyMax, 1, false);
        f.plain2 = plainFrame(r, first, keyMax, 2, false);
        f.plain2Points = plainFrame(r, first, keyMax, 2, true);
    }
    return f;
}

void row(const char* name, const Figures& f, const char* target)
{
    std::printf("| %s | %.1f | %.1f (%.2f x) | %.1f | %.1f | %.1f | %s |\n", name, f.ours, f.floor, f.ours / f.floor,
                f.plain1, f.plain2, f.plain2Points, target);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));

    velmora::test::ReadingsShape tenMinutes;
    tenMinutes.rows = 262800;
    tenMinutes.sensors = 10;
    velmora::test::ReadingsShape oneMinute = tenMinutes;
    oneMinute.rows = 2628000;
    oneMinute.stepMs = 60000;

    std::printf("Frame times in ms (median), offscreen 1400 x 800, antialiased, pen width 2, 4 x 4 points shown.\n");
    std::printf("Plain QCustomPlot: QCPGraph with adaptive sampling, width 1 / width 2 / width 2 with 4 x 4 squares.\n\n");
    std::printf("| figure | chart layer | QPainter alone (ratio) | QCustomPlot w1 | QCustomPlot w2 | QCustomPlot w2 + squares | target |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    {
        const double before = residentMb();
        const velmora::data::ResultSet r = velmora::test::syntheticReadings(tenMinutes);
        const double columns = residentMb() - before;
        row("10 x 262,800, full range", measure(r, 0, quick), "<= 10 ms, <= 1.5 x QPainter");
        row("10 x 262,800, one week", measure(r, 7, quick), "<= 8 ms");

        // Index memory of ten bound series against the columns' own size.
        std::size_t indexBytes = 0;
        {
            ChartModel model;
            for (int c = 1; c <= 10; ++c) {
                TimeSeries& s = model.addTimeSeries();
                s.bind(r, 0, c);
                s.setActive(true);
                (void)s.pointCount();  // builds the index
            }
            const TimeOrder order(r, 0);
            indexBytes = order.extraBytes();
            for (int c = 1; c <= 10; ++c) {
                const Readings readings(r, c, order);
                indexBytes += MinMaxPyramid(readings).bytes();
            }
            std::size_t columnBytes = 0;
            for (const auto& c : r.columns)
                columnBytes += c.stamps.size() * 8 + c.floats.size() * 8 + c.nulls.size() / 8;
            std::printf("\nBinding ten series to 10 x 262,800 readings: index %.2f MB = %.1f %% of the columns' %.1f MB "
                        "(building the result itself took %.1f MB of memory)\n",
                        indexBytes / 1048576.0, 100.0 * double(indexBytes) / double(columnBytes),
                        columnBytes / 1048576.0, columns);
        }
    }
    {
        const velmora::data::ResultSet r = velmora::test::syntheticReadings(oneMinute);
        std::printf("\n");
        row("10 x 2,628,000, full range", measure(r, 0, quick), "<= 15 ms");
    }

    // A year of displacement profiles: 52,560 reading times, X and Y each.
    {
        Chart chart;
        chart.resize(1400, 800);
        ChartModel& m = chart.model();
        m.bottomAxis().setVisible(false);
        m.leftAxis().setAutomatic(false);
        m.leftAxis().setRange(-71, 0);
        Axis& x = m.addCustomAxis();
        Axis& y = m.addCustomAxis();
        x.setPosition(0, 47);
        y.setPosition(53, 100);
        for (Axis* a : {&x, &y}) {
            a->setAutomatic(false);
            a->setRange(-50, 50);
        }
        chart.show();
        chart.refresh();
        // The window computes the displacements and titles in its own load;
        // what is timed here is making the series.
        std::vector<QString> titles;
        std::vector<double> values(35 * 64);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int r = 0; r < 52560; ++r)
            titles.push_back(start.addSecs(qint64(r) * 600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = std::sin(double(i) * 0.37) * 3.0;
        const double rss0 = residentMb();
        const auto t0 = Clock::now();
        std::vector<ProfileSeries*> profiles;
        profiles.reserve(105120);
        for (int r = 0; r < 52560; ++r) {
            const double* v = &values[std::size_t(r % 64) * 35];
            for (Axis* axis : {&x, &y}) {
                ProfileSeries& p = m.addProfileSeries(*axis);
                p.setTitle(titles[std::size_t(r)]);
                p.setPointStyle(PointStyle(r % 8));
                p.reservePoints(36);
                p.addPoint(0, -70);
                for (int d = 34; d >= 0; --d)
                    p.addPoint(v[d], -2.0 * d);
                profiles.push_back(&p);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double mb = residentMb() - rss0;
        for (int i = 0; i < 100; ++i) {
            profiles[std::size_t(i) * 1000]->setActive(true);
            profiles[std::size_t(i) * 1000]->setShowInLegend(i % 2 == 0);
        }
        m.legend().setFloating(15, 8);
        chart.refresh();
        const double frame = medianMs([&] { chart.refresh(); });
        std::printf("\nCreating 105,120 profile series of 36 points: %.3f s, %.1f MB (targets <= 0.5 s, <= 100 MB)\n",
                    seconds, mb);
        std::printf("Frame with 100 of them active: %.1f ms (target <= 10 ms)\n", frame);
    }
    return 0;
}
