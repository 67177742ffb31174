// Opens the main window with one chart window against a running sample
// server and saves a picture of it, for looking at under Xvfb:
//
//   --scene tree:   the tree opened at a sensor type by the tree panel's list;
//   --scene series: sensors of two areas checked, zoomed once with the mouse,
//                   the band's lower edge dragged;
//   --scene years:  every reading of one strain gauge, its time axis in years;
//   --scene span:   the same with 60 typed into the span edit (the newest hour);
//   --scene period: the load cells after a time zoom and a period chosen
//                   (the last 30 days).
//
//   chartview_shot --address 127.0.0.31 --out shot.png [--scene tree|series] [--type 하중계]

#include "chartview/ChartView.h"
#include "platform/chart/Chart.h"
#include "platform/core/Stamp.h"
#include "platform/widgets/CheckTree.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/ToolPanelTab.h"
#include "shell/Main.h"
#include "site/Site.h"
#include "support/PrivateSettings.h"
#include "support/SiteConnect.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QCommandLineParser>
#include <QMdiArea>
#include <QPixmap>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

void settle(QApplication& app)
{
    for (int i = 0; i < 25; ++i) {
        app.processEvents();
        QThread::msleep(20);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QCommandLineParser p;
    p.addOption({"address", "the server as typed at log-in (host or host,port)", "address", "127.0.0.1"});
    p.addOption({"out", "picture file", "file", "chartview.png"});
    p.addOption({"scene", "tree or series", "scene", "tree"});
    p.addOption({"type", "sensor type to open the tree at", "type", QString::fromUtf8("하중계")});
    p.addOption({"days", "days shown by the mouse zoom (series)", "days", "20"});
    p.process(app);

    std::optional<velmora::test::PrivateSettings> settings;  // unless the run names its own
    if (qEnvironmentVariableIsEmpty("VELMORA_REGISTRY_FILE"))
        settings.emplace();
    TMainForm main;
    velmora::test::connectSite(*main.site, p.value("address"));
    main.resize(1560, 980);
    main.show();

    auto* w = new TFChartView(*main.site, main.mdiArea());
    w->create();
    settle(app);

    if (p.value("scene") == QLatin1String("tree")) {
        w->RzComboBox1->setCurrentIndex(std::max(0, w->RzComboBox1->findText(p.value("type"))));
        emit w->RzComboBox1->activated(w->RzComboBox1->currentIndex());
        const auto* tree = w->RzCheckTree1;
        for (int n = 0; n < tree->nodeCount(); ++n)
            if (tree->node(n)->text(0) == p.value("type")) {
                w->RzCheckTree1->setSelectedNode(tree->node(n + 2));
                break;
            }
    } else if (p.value("scene") != QLatin1String("series")) {
        w->resize(1500, 830);
        auto* tree = w->RzCheckTree1;
        tree->expandAll();
        auto checkBox = [&](int n) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->checkBoxRect(tree->node(n)).center());
        };
        const QString scene = p.value("scene");
        w->RzSpinEdit3->setValue(-60);
        w->RzSpinEdit4->setValue(260);
        settle(app);
        if (scene == QLatin1String("period")) {
            checkBox(15);
            settle(app);
            for (int i = 0; i < 3; ++i)
                w->RzButton6->click();
            const QDate today = QDate::currentDate();
            w->RzDateTimeEdit1->setDate(today.addDays(-30));
            w->RzDateTimeEdit2->setDate(today);
            w->RzButton3->click();
            checkBox(15);
        } else {
            checkBox(7);
            if (scene == QLatin1String("span")) {
                w->AdvToolPanelTab1->setOpenIndex(1);
                w->RzSpinEdit5->lineEdit()->selectAll();
                QTest::keyClicks(w->RzSpinEdit5->lineEdit(), QStringLiteral("60"));
            }
        }
        settle(app);
        w->DBChart1->refresh();
        const auto& time = w->DBChart1->model().bottomAxis();
        std::printf("time axis %s to %s, %s; labels %s\n",
                    qPrintable(velmora::dateTimeFromDaySerial(time.minimum()).toString("yyyy-MM-dd hh:mm")),
                    qPrintable(velmora::dateTimeFromDaySerial(time.maximum()).toString("yyyy-MM-dd hh:mm")),
                    time.automatic() ? "automatic" : "fixed",
                    qPrintable(w->DBChart1->axisLabels(time).join(" | ").replace('\n', ' ')));
    } else {
        w->resize(1500, 830);
        // Strain gauge, load cell, groundwater meter (area B, circles), the
        // tiltmeter and the crack gauge (area C, triangles).
        for (int n : {7, 16, 24, 29, 31})
            w->RzCheckTree1->changeState(w->RzCheckTree1->node(n), velmora::widgets::Checked);
        w->RzSpinEdit3->setValue(-60);
        w->RzSpinEdit4->setValue(260);
        settle(app);
        velmora::chart::Chart* chart = w->DBChart1;
        velmora::chart::ChartModel& model = chart->model();
        chart->refresh();
        // One mouse zoom over the last days and most of the value range.
        const double end = model.bottomAxis().maximum();
        const double start = end - p.value("days").toDouble();
        const QPoint from = chart->pixelOf(model.bottomAxis(), start, 250).toPoint();
        const QPoint to = chart->pixelOf(model.bottomAxis(), end, -40).toPoint();
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
        chart->refresh();
        // The band's lower edge dragged down by 40 pixels.
        const double x = model.bottomAxis().minimum() + 0.6 * (model.bottomAxis().maximum() - model.bottomAxis().minimum());
        const QPoint edge = chart->pixelOf(model.bottomAxis(), x, w->ChartTool4->end()).toPoint();
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(chart, edge + QPoint(0, 20));
        QTest::mouseMove(chart, edge + QPoint(0, 40));
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, edge + QPoint(0, 40));
        w->AdvToolPanelTab1->setOpenIndex(1);
    }
    settle(app);
    const QPixmap shot = main.grab();
    const bool saved = shot.save(p.value("out"));
    std::printf("%s %dx%d limit %.3f, value axis edits %s to %s\n", saved ? "saved" : "not saved", shot.width(),
                shot.height(), main.site->Limit, qPrintable(w->RzSpinEdit3->text()), qPrintable(w->RzSpinEdit4->text()));
    return saved ? 0 : 1;
}
