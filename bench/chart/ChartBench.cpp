// Frame times of the chart layer side by side, in the same process and run,
// with plain QCustomPlot and with QPainter alone: offscreen, 1400 x 800,
// antialiased, pen width 2, 4 x 4 points shown.
//
// - Synthetic readings built in memory: ten series of five years of 10-minute
//   readings (full range and one week) and of 1-minute readings.
// - Real readings (with --sample or --server): ten series of the five-year
//   installation's Area_A, bound to a query of the data layer as the chart
//   window binds them; and every channel of the sensor tree (the 41 float
//   columns of Area_B and Area_C): the first full drawing with its legend,
//   and a frame of a scroll drag.
// - The index memory of ten bound series; a year of displacement profiles.
//
//   QT_QPA_PLATFORM=offscreen bench_chart [--quick] [--sample DIR | --server ADDRESS]
//
// --sample serves DIR (a folder of ST_Data.sqlite and Sensor_ID.sqlite, such
// as the five-year installation) from a sample server of its own; --server
// uses a sample server already listening at ADDRESS ("host,port"; port 1544
// when none is given). --quick leaves out plain QCustomPlot.
//
// A frame is the time to draw every buffer of the widget (the copy to the
// screen that follows is the same for all). Medians of repeated frames. The
// chart layer is timed twice: as it runs (its drawing work shared out over
// the cores) and with Qt's thread pool held to one thread. "QPainter, same
// picture" paints what the chart layer builds onto an image with QPainter;
// "one AA bar per column" is one antialiased width-2 line per pixel column
// and series from the column's minimum to its maximum, the least a drawing
// of these lines at this width costs through the paint engine.

#include "platform/chart/Chart.h"
#include "platform/chart/Envelope.h"
#include "platform/chart/Points.h"
#include "platform/core/Stamp.h"
#include "platform/data/ConnectionString.h"
#include "support/BenchTiming.h"
#include "support/SampleServer.h"
#include "support/SyntheticReadings.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <malloc.h>

using namespace velmora::chart;
using velmora::data::ResultSet;
using velmora::test::median;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// What `measure` takes on all cores and on one (the chart layer shares the
// envelopes of a frame, and the indexes of new series, out over the cores).
struct Cores {
    double all = 0;
    double one = 0;
};

Cores onAllAndOneCore(const std::function<double()>& measure)
{
    Cores c;
    c.all = measure();
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    c.one = measure();
    pool->setMaxThreadCount(threads);
    return c;
}

double medianMs(const std::function<void()>& frame, double budgetSeconds = 3.0)
{
    frame();  // warm-up: caches, first layout
    std::vector<double> times;
    const auto start = Clock::now();
    while (times.size() < 3 || (times.size() < 15 && msSince(start) < budgetSeconds * 1000)) {
        const auto t0 = Clock::now();
        frame();
        times.push_back(msSince(t0));
    }
    return median(times);
}

// Heap in use (what the allocator handed out and has not taken back).
double heapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

QColor colorOf(std::size_t i)
{
    static const QColor colors[] = {Qt::red,     Qt::darkGreen, Qt::blue,    Qt::darkCyan, Qt::magenta,
                                    Qt::darkYellow, Qt::black,  Qt::darkRed, Qt::darkBlue, Qt::gray};
    return colors[i % std::size(colors)];
}

// What a figure draws: float columns of one result against its first column.
struct Lines {
    const ResultSet* result = nullptr;
    std::vector<int> columns;
    velmora::data::Query* query = nullptr;  // bound through the query when set
};

struct View {
    double keyMin = 0;
    double keyMax = 0;
    double valueMin = 0;
    double valueMax = 0;
};

View fullView(const std::vector<Lines>& groups, double days)
{
    View v;
    v.keyMin = 1e300;
    v.keyMax = -1e300;
    v.valueMin = 1e300;
    v.valueMax = -1e300;
    for (const Lines& g : groups) {
        const auto& stamps = g.result->columns[0].stamps;
        v.keyMin = std::min(v.keyMin, velmora::daySerialFromStamp(stamps.front()));
        v.keyMax = std::max(v.keyMax, velmora::daySerialFromStamp(stamps.back()));
        for (const int c : g.columns) {
            const auto& col = g.result->columns[std::size_t(c)];
            for (std::size_t r = 0; r < col.floats.size(); ++r)
                if (!col.nulls[r]) {
                    v.valueMin = std::min(v.valueMin, col.floats[r]);
                    v.valueMax = std::max(v.valueMax, col.floats[r]);
                }
        }
    }
    if (days > 0)
        v.keyMax = v.keyMin + days;
    return v;
}

// Plain QCustomPlot: one QCPGraph per series (adaptive sampling on), data
// copied in before timing, nulls as gaps (NaN).
double plainFrame(const std::vector<Lines>& groups, const View& view, double width, bool squares)
{
    QCustomPlot plot;
    plot.resize(1400, 800);
    plot.show();
    std::size_t n = 0;
    for (const Lines& g : groups) {
        const ResultSet& r = *g.result;
        for (const int c : g.columns) {
            QCPGraph* graph = plot.addGraph();
            QVector<QCPGraphData> data(r.rowCount());
            const auto& col = r.columns[std::size_t(c)];
            for (int i = 0; i < r.rowCount(); ++i)
                data[i] = QCPGraphData(velmora::daySerialFromStamp(r.columns[0].stamps[std::size_t(i)]),
                                       col.nulls[std::size_t(i)] ? qQNaN() : col.floats[std::size_t(i)]);
            graph->data()->set(data, true);
            graph->setPen(QPen(colorOf(n++), width));
            graph->setAdaptiveSampling(true);
            if (squares)
                graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 4));
        }
    }
    plot.xAxis->setRange(view.keyMin, view.keyMax);
    plot.yAxis->setRange(view.valueMin, view.valueMax);
    return medianMs([&] { plot.replot(QCustomPlot::rpQueuedRefresh); }, 4.0);
}

// A chart at 1400 x 800 titled as the chart window's.
std::unique_ptr<Chart> emptyChart()
{
    auto chart = std::make_unique<Chart>();
    chart->resize(1400, 800);
    ChartModel& m = chart->model();
    m.setTitle(QStringLiteral("기간별"));
    m.bottomAxis().setDateTimeLabels(QStringLiteral("MM-dd hh:mm:ss"), true);
    m.legend().setTitle(QStringLiteral("List"));
    return chart;
}

// The series bound, active and listed, as the chart window binds them.
void addSeries(ChartModel& m, const std::vector<Lines>& groups)
{
    std::size_t n = 0;
    for (const Lines& g : groups)
        for (const int c : g.columns) {
            TimeSeries& s = m.addTimeSeries();
            const QString name = g.result->columns[std::size_t(c)].name;
            s.setTitle(name);
            s.setColor(colorOf(n++));
            if (g.query)
                s.bind(*g.query, g.result->columns[0].name, name);
            else
                s.bind(*g.result, 0, c);
            s.setPointSize(4, 4);
            s.setActive(true);
            s.setShowInLegend(true);
        }
}

// A chart of the series, shown, drawn once.
std::unique_ptr<Chart> makeChart(const std::vector<Lines>& groups, const View* view)
{
    auto chart = emptyChart();
    ChartModel& m = chart->model();
    addSeries(m, groups);
    if (view) {
        m.leftAxis().setAutomatic(false);
        m.leftAxis().setRange(view->valueMin, view->valueMax);
        m.bottomAxis().setAutomatic(false);
        m.bottomAxis().setRange(view->keyMin, view->keyMax);
    }
    chart->show();
    chart->refresh();
    return chart;
}

struct Figures {
    Cores ours;
    double same = 0;    // QPainter alone, the same picture
    double bars = 0;    // QPainter alone, one antialiased bar per column and series
    double barHeight = 0;  // their mean height in pixels
    double plain1 = 0;
    double plain2 = 0;
    double plain2Points = 0;
};

// The pictures of the series as the chart layer builds them for `view` in
// the plot rectangle `plot`; and one vertical bar per pixel column and
// series from the column's minimum to its maximum, the least any drawing of
// these lines can show.
struct Pictures {
    std::vector<EnvelopeDrawing> drawn;
    std::vector<std::vector<QLineF>> bars;
};

Pictures pictures(const std::vector<Lines>& groups, const View& view, const QRectF& plot)
{
    PixelMap map;
    map.left = plot.left();
    map.columns = int(std::lround(plot.width()));
    map.top = plot.top();
    map.height = plot.height();
    map.keyMin = view.keyMin;
    map.keyMax = view.keyMax;
    map.valueMin = view.valueMin;
    map.valueMax = view.valueMax;
    Pictures out;
    EnvelopeBuilder builder;
    EnvelopeSizes sizes;
    sizes.pointWidth = sizes.pointHeight = 4;
    for (const Lines& g : groups) {
        const TimeOrder order(*g.result, 0);
        ColumnBounds bounds;
        bounds.find(order, map);
        for (const int c : g.columns) {
            const Readings readings(*g.result, c, order);
            const MinMaxPyramid pyramid(readings);
            out.drawn.emplace_back();
            builder.build(readings, pyramid, order, bounds, map, sizes, out.drawn.back());
            out.bars.emplace_back();
            for (int j = 0; j < map.columns; ++j) {
                const std::size_t at = std::size_t(j + ColumnBounds::margin);
                const Span s = pyramid.range(bounds.at[at], bounds.at[at + 1]);
                if (!s.empty())
                    out.bars.back().emplace_back(map.left + j + 0.5, map.yOf(s.max), map.left + j + 0.5, map.yOf(s.min));
            }
        }
    }
    return out;
}

Figures measure(const std::vector<Lines>& groups, double days, bool quick)
{
    const View view = fullView(groups, days);
    Figures f;
    QRectF plot;
    {
        const auto chart = makeChart(groups, &view);
        f.ours = onAllAndOneCore([&] { return medianMs([&] { chart->refresh(); }); });
        const Axis& bottom = chart->model().bottomAxis();
        plot = QRectF(chart->pixelOf(bottom, view.keyMin, view.valueMax), chart->pixelOf(bottom, view.keyMax, view.valueMin));
    }

    // QPainter alone draws in the same place of an image.
    const Pictures pics = pictures(groups, view, plot);
    QImage image(1400, 800, QImage::Format_ARGB32_Premultiplied);
    PointSprites sprites;
    f.same = medianMs([&] {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < pics.drawn.size(); ++i) {
            LineStyle style;
            style.color = colorOf(i);
            paintEnvelope(p, pics.drawn[i], style, &sprites);
        }
    });
    double heights = 0;
    std::size_t count = 0;
    for (const auto& series : pics.bars)
        for (const QLineF& bar : series) {
            heights += bar.y2() - bar.y1();
            ++count;
        }
    f.barHeight = count ? heights / double(count) : 0.0;
    f.bars = medianMs([&] {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < pics.bars.size(); ++i) {
            p.setPen(QPen(colorOf(i), 2));
            p.drawLines(pics.bars[i].data(), int(pics.bars[i].size()));
        }
    });

    if (!quick) {
        f.plain1 = plainFrame(groups, view, 1, false);
        f.plain2 = plainFrame(groups, view, 2, false);
        f.plain2Points = plainFrame(groups, view, 2, true);
    }
    return f;
}

void tableHead()
{
    std::printf("| figure | chart layer | chart layer, one core | QPainter, same picture (ratio) | QPainter, one AA bar "
                "per column (mean height) | QCustomPlot w1 | QCustomPlot w2 | QCustomPlot w2 + squares | target |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
}

void row(const char* name, const Figures& f, const char* target)
{
    std::printf("| %s | %.1f | %.1f | %.1f (%.2f x) | %.1f (%.0f px) | %.1f | %.1f | %.1f | %s |\n", name, f.ours.all,
                f.ours.one, f.same, f.ours.all / f.same, f.bars, f.barHeight, f.plain1, f.plain2, f.plain2Points, target);
    std::fflush(stdout);
}

// --- real readings ------------------------------------------------------------

struct Site {
    velmora::data::Connection data;
    velmora::data::Connection sensors;
    std::unique_ptr<velmora::test::SampleServer> server;

    explicit Site(const QString& address)
    {
        const QString ado = QStringLiteral("Provider=SQLOLEDB.1;Password=7391;User ID=User;Data Source=") +
                            velmora::data::quoteConnectionValue(address + QStringLiteral(",1544\\ZELVIK_STATION"));
        for (auto [c, db] : {std::pair{&data, "ST_Data"}, std::pair{&sensors, "Sensor_ID"}}) {
            c->setConnectionString(ado);
            c->open();
            c->setDefaultDatabase(QString::fromLatin1(db));
        }
    }
};

std::unique_ptr<velmora::data::Query> areaQuery(Site& site, const char* letter)
{
    auto q = std::make_unique<velmora::data::Query>();
    q->setConnection(&site.data);
    q->setSql(QString::fromUtf8("SELECT * FROM Area_%1 ORDER BY 날짜").arg(QLatin1String(letter)));
    q->open();
    return q;
}

std::vector<int> floatColumns(const ResultSet& r, int limit)
{
    std::vector<int> out;
    for (int c = 1; c < r.columnCount() && int(out.size()) < limit; ++c)
        if (r.columns[std::size_t(c)].type == velmora::data::FieldType::Float)
            out.push_back(c);
    return out;
}

void realFigures(Site& site, bool quick)
{
    const auto a = areaQuery(site, "A");
    const std::vector<Lines> areaA{{&a->result(), floatColumns(a->result(), 10), a.get()}};
    std::printf("\nReal readings: Area_A of the five-year installation, %d rows, bound to the query.\n\n",
                a->result().rowCount());
    tableHead();
    row("10 of Area_A, full range", measure(areaA, 0, quick), "<= 10 ms");
    row("10 of Area_A, one week", measure(areaA, 7, quick), "<= 8 ms");

    // Every channel of the sensor tree: the float columns of Area_B and Area_C.
    const auto b = areaQuery(site, "B");
    const auto c = areaQuery(site, "C");
    const std::vector<Lines> tree{{&b->result(), floatColumns(b->result(), 1000), b.get()},
                                  {&c->result(), floatColumns(c->result(), 1000), c.get()}};
    std::size_t channels = 0;
    for (const Lines& g : tree)
        channels += g.columns.size();

    // The first drawing: the window is on screen, the user checks every
    // channel; timed from binding the series to the end of the frame that
    // shows them (the indexes built, the legend's texts looked up). With
    // `lookUp` each legend entry runs a query for the sensor's name, as the
    // chart window's legend does.
    velmora::data::Query names;
    names.setConnection(&site.sensors);
    names.setSql(QString::fromUtf8("SELECT 센서명 FROM Sensor_Info WHERE 센서코드 = :Code"));
    auto first = [&](bool lookUp) {
        std::vector<double> times;
        for (int run = 0; run < 7; ++run) {
            const auto chart = emptyChart();
            ChartModel& m = chart->model();
            if (lookUp)
                m.setLegendTextHook([&](const Series&, const QString& text) {
                    names.close();
                    names.setParam(QStringLiteral("Code"), velmora::data::ParamType::Text, text);
                    names.open();
                    return text + QLatin1Char(' ') + (names.eof() ? QString() : names.asString(QString::fromUtf8("센서명")));
                });
            chart->show();
            chart->refresh();
            const auto t0 = Clock::now();
            addSeries(m, tree);
            chart->refresh();
            times.push_back(msSince(t0));
        }
        return median(times);
    };
    const Cores firstPlain = onAllAndOneCore([&] { return first(false); });
    const Cores firstLookUp = onAllAndOneCore([&] { return first(true); });

    // Scroll drag at full range: the right button held, the mouse moving
    // left 3 pixels a step; each step draws one frame.
    const Cores drag = onAllAndOneCore([&] {
        const auto chart = makeChart(tree, nullptr);
        const QPoint at(700, 400);
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(chart.get(), &press);
        int x = at.x();
        const double ms = medianMs([&] {
            x -= 3;
            const QPoint p(x, at.y());
            QMouseEvent move(QEvent::MouseMove, p, chart->mapToGlobal(p), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(chart.get(), &move);
            chart->refresh();
        });
        const QPoint p(x, at.y());
        QMouseEvent release(QEvent::MouseButtonRelease, p, chart->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(chart.get(), &release);
        return ms;
    });
    const double plain2 = quick ? 0.0 : plainFrame(tree, fullView(tree, 0), 2, false);
    std::printf("\nEvery channel of the sensor tree: %zu series of Area_B and Area_C, %d rows each, bound to the queries.\n\n",
                channels, b->result().rowCount());
    std::printf("| figure | chart layer | chart layer, one core | QCustomPlot w2 (one frame) | target |\n"
                "|---|---|---|---|---|\n");
    std::printf("| first drawing, legend texts from the titles | %.1f | %.1f | | |\n", firstPlain.all, firstPlain.one);
    std::printf("| first drawing, a look-up query per legend entry | %.1f | %.1f | %.1f | <= 60 ms |\n", firstLookUp.all,
                firstLookUp.one, plain2);
    std::printf("| frame of a scroll drag, full range | %.1f | %.1f | %.1f | <= 20 ms |\n", drag.all, drag.one, plain2);
    std::fflush(stdout);
}

// What QPainter takes for ten series of one vertical bar per pixel column
// (1400 columns) by the bars' height: the floor of these lines rises with
// the readings' spread within a column, and a second, point-wide bar over
// each (points shown) adds to it.
void floorByBarHeight()
{
    QImage image(1400, 800, QImage::Format_ARGB32_Premultiplied);
    std::printf("\nQPainter alone, 10 x 1400 vertical bars on an image, by their height (ms, median):\n\n");
    std::printf("| bar height | antialiasing off, width 2 | on, width 2 | on, width 2 and a width-5 bar over it |\n");
    std::printf("|---|---|---|---|\n");
    for (const int h : {2, 5, 15, 30}) {
        std::vector<QLineF> lines;
        std::vector<QLineF> wide;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 1400; ++j) {
                const double y = 300 + (j * 7 + i * 13) % 200;
                lines.emplace_back(j + 0.5, y, j + 0.5, y + h);
                wide.emplace_back(j + 0.5, y - 2, j + 0.5, y + h + 2);
            }
        auto time = [&](bool antialiased, bool withWide) {
            return medianMs([&] {
                image.fill(Qt::white);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, antialiased);
                for (int i = 0; i < 10; ++i) {
                    p.setPen(QPen(colorOf(std::size_t(i)), 2, Qt::SolidLine, Qt::SquareCap));
                    p.drawLines(lines.data() + i * 1400, 1400);
                    if (withWide) {
                        p.setPen(QPen(colorOf(std::size_t(i)), 5, Qt::SolidLine, Qt::FlatCap));
                        p.drawLines(wide.data() + i * 1400, 1400);
                    }
                }
            }, 1.0);
        };
        std::printf("| %d px | %.1f | %.1f | %.1f |\n", h, time(false, false), time(true, false), time(true, true));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    QString sample;
    QString address;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--sample"))
            sample = args[i + 1];
        else if (args[i] == QStringLiteral("--server"))
            address = args[i + 1];
    }

    velmora::test::ReadingsShape tenMinutes;
    tenMinutes.rows = 262800;
    tenMinutes.sensors = 10;
    velmora::test::ReadingsShape oneMinute = tenMinutes;
    oneMinute.rows = 2628000;
    oneMinute.stepMs = 60000;

    std::printf("Frame times in ms (median), offscreen 1400 x 800, antialiased, pen width 2, 4 x 4 points shown.\n");
    std::printf("Plain QCustomPlot: QCPGraph with adaptive sampling, width 1 / width 2 / width 2 with 4 x 4 squares.\n");
    std::printf("QPainter alone draws onto an image without axes.\n\n");
    std::printf("Synthetic readings built in memory, bound in place to the result.\n\n");
    tableHead();
    {
        const double before = heapMb();
        const ResultSet r = velmora::test::syntheticReadings(tenMinutes);
        const double columns = heapMb() - before;
        const std::vector<Lines> ten{{&r, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, nullptr}};
        row("10 x 262,800, full range", measure(ten, 0, quick), "<= 10 ms, <= 1.5 x QPainter");
        row("10 x 262,800, one week", measure(ten, 7, quick), "<= 8 ms");
        {
            const ResultSet big = velmora::test::syntheticReadings(oneMinute);
            const std::vector<Lines> tenBig{{&big, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, nullptr}};
            row("10 x 2,628,000, full range", measure(tenBig, 0, quick), "<= 15 ms");
        }

        // Index memory of ten bound series against the columns' own size.
        std::size_t indexBytes = 0;
        {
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
                        "(target <= 25 %%; the result itself took %.1f MB of heap)\n",
                        indexBytes / 1048576.0, 100.0 * double(indexBytes) / double(columnBytes),
                        columnBytes / 1048576.0, columns);
        }
    }

    floorByBarHeight();

    if (!sample.isEmpty() || !address.isEmpty()) {
        std::unique_ptr<velmora::test::SampleServer> server;
        if (address.isEmpty()) {
            server = std::make_unique<velmora::test::SampleServer>(sample);
            address = server->serverText();
        }
        Site site(address);
        realFigures(site, quick);
    } else {
        std::printf("\n(Real readings: pass --sample DIR or --server ADDRESS.)\n");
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
        const double rss0 = heapMb();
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
        const double seconds = msSince(t0) / 1000.0;
        const double mb = heapMb() - rss0;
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
