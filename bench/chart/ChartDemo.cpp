// A small demonstration chart for looking at: eight series in the eight point
// styles over a day and a half of hourly readings (one with a gap), date
// labels on two lines, the limit band, the legend with its text hook, a
// corner annotation and a value tip under a resting mouse. Saves a picture of
// itself and stays on screen a while (for a screenshot under Xvfb).
//
//   chart_demo [--out demo.png] [--seconds 5]

#include "platform/chart/Chart.h"
#include "support/SyntheticReadings.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMouseEvent>
#include <QTimer>

using namespace velmora::chart;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QCommandLineParser args;
    args.addOption({"out", "picture file", "file", "chart-demo.png"});
    args.addOption({"seconds", "how long to stay on screen", "seconds", "0"});
    args.process(app);

    velmora::test::ReadingsShape shape;
    shape.rows = 36;
    shape.sensors = 8;
    shape.stepMs = 3600000;
    shape.start = QDateTime(QDate(2024, 5, 20), QTime(6, 0));
    velmora::data::ResultSet readings = velmora::test::syntheticReadings(shape);
    // A gap of three readings in the fourth sensor.
    for (std::size_t i = 14; i < 17; ++i)
        readings.columns[4].nulls[i] = true;

    Chart chart;
    chart.resize(960, 650);
    ChartModel& m = chart.model();
    m.setTitle(QStringLiteral("기간별"));
    Axis& time = m.bottomAxis();
    time.setTitle(QStringLiteral("Time"));
    time.setDateTimeLabels(QStringLiteral("MM-dd hh:mm:ss"), true);
    Axis& value = m.leftAxis();
    value.setAutomatic(false);
    value.setRange(-25, 25);
    value.setTitle(QStringLiteral("Value(mm)"));
    value.setLineColor(Qt::red);

    const std::int32_t colors[] = {0x0000FF, 0x008000, 0xFF0000, 0x0080FF, 0x800080, 0x808000, 0x404040, 0xC08000};
    for (int c = 0; c < 8; ++c) {
        TimeSeries& s = m.addTimeSeries();
        s.setTitle(readings.columns[std::size_t(c) + 1].name);
        s.setColorValue(colors[c]);
        s.setPointStyle(PointStyle(c));
        s.setPointSize(9, 9);
        s.bind(readings, 0, c + 1);
        s.setActive(true);
        s.setShowInLegend(true);
    }
    Band& band = m.addBand(value);
    band.setStart(2.5);
    band.setEnd(-2.5);
    m.legend().setTitle(QStringLiteral("List"));
    m.setLegendTextHook([](const Series&, const QString& code) {
        return QStringLiteral("1단면B 변형률_%1").arg(code.right(3));
    });
    m.addAnnotation(Corner::TopLeft, QStringLiteral("침하"));
    m.addAnnotation(Corner::BottomLeft, QStringLiteral("융기")).setActive(false);

    chart.show();
    chart.refresh();

    // Rest the mouse on a point of the third series until its tip shows.
    const QPointF at = chart.pixelOf(time, chart.model().timeSeries(2).point(20).x(), chart.model().timeSeries(2).point(20).y());
    QTimer::singleShot(200, &chart, [&] {
        QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
    });
    QTimer::singleShot(800, &chart, [&] {
        chart.grab().save(args.value("out"));
        qInfo("tip: %s", qUtf8Printable(chart.tipText()));
        QTimer::singleShot(args.value("seconds").toInt() * 1000, &app, &QCoreApplication::quit);
    });
    return QApplication::exec();
}
