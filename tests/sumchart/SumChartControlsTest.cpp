// What the displacement chart shows and what leaves the window: rows
// selected in the grid drawn per axis mode, the axis ranges and zoom, the
// limit bands, print preview and picture export without the bands, and the
// window's growing Excel workbook. End to end on our hole installation.

#include "SumChartFixture.h"

#include "platform/chart/ChartModel.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/workbook/ReadBack.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSplitter>
#include <QItemSelectionModel>
#include <QTest>

#include <cmath>
#include <functional>

#include <unistd.h>

using velmora::test::HoleInstallation;
using velmora::test::recorder;

namespace {

class SumChartControls : public velmora::test::SumChartFixture {
protected:
    // A click on a row of the grid, with Ctrl to add it to the selection or
    // take it out; row -1 clicks below the last row.
    static void clickRow(TFSumChartView* w, int row, bool ctrl = false)
    {
        auto* grid = w->DBGridEh2;
        QPoint at(grid->viewport()->width() / 2, grid->viewport()->height() - 4);
        if (row >= 0) {
            const QModelIndex index = grid->resultModel()->index(row, 1);
            grid->scrollTo(index);
            at = grid->visualRect(index).center();
        }
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
    }

    // Types a value into a spin edit over what it shows, then Return.
    static void type(velmora::widgets::SpinEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->lineEdit()->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Drags a band edge with the mouse from one value of a displacement axis
    // to another, half-way down the depth axis.
    static void dragEdge(TFSumChartView* w, const velmora::chart::Axis& axis, double from, double to)
    {
        w->Chart1->refresh();
        const QPoint a = w->Chart1->pixelOf(axis, from, -30).toPoint();
        const QPoint b = w->Chart1->pixelOf(axis, to, -30).toPoint();
        QTest::mousePress(w->Chart1, Qt::LeftButton, Qt::NoModifier, a);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(w->Chart1, a + (b - a) * i / 4);
        QTest::mouseRelease(w->Chart1, Qt::LeftButton, Qt::NoModifier, b);
    }

    static QStringList legend(TFSumChartView* w)
    {
        w->Chart1->refresh();
        return w->Chart1->model().legendTexts();
    }
};

const std::vector<int> none;

// Whether something of about this colour is drawn within `reach` pixels of a
// point of the chart's picture.
bool drawnNear(const QImage& shot, QPointF at, QColor color, int reach = 2)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(int(std::lround(at.x())) + dx, int(std::lround(at.y())) + dy);
            if (!shot.rect().contains(p))
                continue;
            const QColor c = shot.pixelColor(p);
            if (std::abs(c.red() - color.red()) < 48 && std::abs(c.green() - color.green()) < 48 &&
                std::abs(c.blue() - color.blue()) < 48)
                return true;
        }
    return false;
}

// Whether a pixel in rows [from, to] of a column is reddish (a band's edge).
bool redInColumn(const QImage& shot, int x, int from, int to)
{
    for (int y = from; y <= to; ++y) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 140 && c.blue() < 140)
            return true;
    }
    return false;
}

} // namespace

// Selected rows show their X profile in mode X, their Y profile in mode Y
// and both in mode X,Y; the legend names each selected time once. The axes,
// bands and limit controls follow the mode.
TEST_F(SumChartControls, SelectedRowsAreDrawnPerAxisMode)
{
    TFSumChartView* w = openAndLoad();
    EXPECT_EQ(drawn(w->XSeries), none);
    EXPECT_EQ(legend(w), QStringList());
    clickRow(w, 1);
    clickRow(w, 3, true);
    const QStringList times{gridColumn(w, 0)[1], gridColumn(w, 0)[3]};

    const struct {
        QRadioButton* mode;
        std::vector<int> x, y;
        bool xOn, yOn;
        double xEnd, yStart;
        bool actOnX;
    } modes[] = {
        {w->RzRadioButton4, {1, 3}, {}, true, false, 100, 53, true},
        {w->RzRadioButton5, {}, {1, 3}, false, true, 100, 0, false},
        {w->RzRadioButton9, {1, 3}, {1, 3}, true, true, 47, 53, true},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode->text().toStdString());
        m.mode->click();
        EXPECT_EQ(drawn(w->XSeries), m.x);
        EXPECT_EQ(drawn(w->YSeries), m.y);
        EXPECT_EQ(legend(w), times);
        EXPECT_EQ(w->CustomAxis0->visible(), m.xOn);
        EXPECT_EQ(w->CustomAxis1->visible(), m.yOn);
        EXPECT_EQ(w->ChartTool1->active(), m.xOn);
        EXPECT_EQ(w->ChartTool2->active(), m.yOn);
        if (m.xOn) {
            EXPECT_EQ(w->CustomAxis0->endPercent(), m.xEnd);
        }
        if (m.yOn) {
            EXPECT_EQ(w->CustomAxis1->startPercent(), m.yStart);
        }
        EXPECT_EQ(w->RzRadioButton1->isChecked(), m.actOnX);
        EXPECT_EQ(w->RzNumericEdit1->isEnabled(), m.xOn);
        EXPECT_EQ(w->RzRadioButton2->isEnabled(), m.yOn);
        EXPECT_EQ(w->RzNumericEdit2->isEnabled(), m.yOn);
        // The walk leaves the last row current.
        EXPECT_EQ(w->DBGridEh2->currentIndex().row(), 3);
    }
    EXPECT_TRUE(recorder().shown.empty());
}

// The profiles drawn, and the legend, are always those of the selected rows,
// whatever changed the selection: plain and Ctrl clicks, Shift clicks, the
// arrow keys (with and without Shift), Ctrl+A and a click below the rows.
TEST_F(SumChartControls, DrawnProfilesFollowTheSelection)
{
    TFSumChartView* w = openAndLoad(HoleInstallation::HourlyDay, HoleInstallation::HourlyDay, 24);
    w->RzRadioButton9->click();
    auto* grid = w->DBGridEh2;
    grid->setFocus();
    const QStringList times = gridColumn(w, 0);
    const auto rows = [](int from, int to) {
        std::vector<int> out;
        for (int r = from; r <= to; ++r)
            out.push_back(r);
        return out;
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(grid, k, m); };
    const auto shiftClick = [&](int row) {
        const QModelIndex index = grid->resultModel()->index(row, 1);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->visualRect(index).center());
    };
    const struct {
        const char* step;
        std::function<void()> act;
        std::vector<int> selected;
    } steps[] = {
        {"click row 2", [&] { clickRow(w, 2); }, {2}},
        {"Down ten times", [&] { for (int i = 0; i < 10; ++i) key(Qt::Key_Down); }, {12}},
        {"Up", [&] { key(Qt::Key_Up); }, {11}},
        {"Shift+Down twice", [&] { key(Qt::Key_Down, Qt::ShiftModifier); key(Qt::Key_Down, Qt::ShiftModifier); }, rows(11, 13)},
        {"Shift+Up four times", [&] { for (int i = 0; i < 4; ++i) key(Qt::Key_Up, Qt::ShiftModifier); }, rows(9, 11)},
        {"Ctrl+click row 20", [&] { clickRow(w, 20, true); }, {9, 10, 11, 20}},
        {"Ctrl+click row 10 out", [&] { clickRow(w, 10, true); }, {9, 11, 20}},
        {"Ctrl+A", [&] { key(Qt::Key_A, Qt::ControlModifier); }, rows(0, 23)},
        {"click row 5", [&] { clickRow(w, 5); }, {5}},
        {"Shift+click row 8", [&] { shiftClick(8); }, rows(5, 8)},
        {"click below the rows", [&] { clickRow(w, -1); }, {}},
        {"Ctrl+A again", [&] { key(Qt::Key_A, Qt::ControlModifier); }, rows(0, 23)},
        {"click row 23", [&] { clickRow(w, 23); }, {23}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        const std::vector<int>& selected = s.selected;
        EXPECT_EQ(drawn(w->XSeries), selected);
        EXPECT_EQ(drawn(w->YSeries), selected);
        QStringList named;
        for (int r : selected)
            named << times[r];
        EXPECT_EQ(legend(w), named);
    }
    w->RzRadioButton4->click();
    EXPECT_EQ(drawn(w->YSeries), none);
    EXPECT_TRUE(recorder().shown.empty());
}

// In cumulative mode the top pair's point at 0 m carries the sum of every
// pair below it: at the window's own depth ranges (as set up, and with the
// depth edits typed to 0 and -70) the points at both ends of the depth axis
// are drawn, the limit bands reach the top and the bottom of the plot, and the
// displacement axis line lies at its bottom.
TEST_F(SumChartControls, TheEndsOfTheDepthAxisAreDrawn)
{
    TFSumChartView* w = openAndLoad();
    w->RzRadioButton7->click();
    ASSERT_EQ(w->kbmMemTable1->rowCount(), 4);
    for (int row : {0, 1, 2})
        clickRow(w, row, row > 0);
    ASSERT_EQ(drawn(w->XSeries), (std::vector<int>{0, 1, 2}));
    double widest = 0;
    for (int row : {0, 1, 2})
        for (const QPointF& p : w->XSeries[std::size_t(row)]->points())
            widest = std::max(widest, std::fabs(p.x()));
    w->AdvSpinEdit3->setValue(std::ceil(widest) + 5);
    w->AdvSpinEdit4->setValue(-std::ceil(widest) - 5);

    velmora::chart::Axis& depth = w->Chart1->model().leftAxis();
    for (double bottom : {-71.0, -70.0}) {
        SCOPED_TRACE(bottom);
        if (bottom == -70.0) {
            w->AdvSpinEdit2->lineEdit()->selectAll();
            QTest::keyClicks(w->AdvSpinEdit2, QStringLiteral("-70"));
            QTest::keyClick(w->AdvSpinEdit2, Qt::Key_Return);
        }
        ASSERT_EQ(depth.minimum(), bottom);
        ASSERT_EQ(depth.maximum(), 0.0);
        w->Chart1->refresh();
        const QImage shot = w->Chart1->grab().toImage();
        for (int row : {0, 1, 2}) {
            SCOPED_TRACE(row);
            const std::vector<QPointF>& points = w->XSeries[std::size_t(row)]->points();
            ASSERT_EQ(points.size(), 36u);
            const QPointF top = points.back();
            ASSERT_EQ(top.y(), 0.0);
            const QColor color = velmora::sumchart::profileColor(row);
            EXPECT_TRUE(drawnNear(shot, w->Chart1->pixelOf(*w->CustomAxis0, top.x(), top.y()), color));
        }
        // The anchors lie on one another: the last row's is drawn on top.
        EXPECT_TRUE(drawnNear(shot, w->Chart1->pixelOf(*w->CustomAxis0, 0, -70), velmora::sumchart::profileColor(2)));
        const int plotTop = int(std::lround(w->Chart1->pixelOf(*w->CustomAxis0, 0, 0).y()));
        const int plotBottom = int(std::lround(w->Chart1->pixelOf(*w->CustomAxis0, 0, bottom).y()));
        for (double edge : {w->ChartTool1->start(), w->ChartTool1->end()}) {
            const int x = int(std::lround(w->Chart1->pixelOf(*w->CustomAxis0, edge, 0).x()));
            EXPECT_TRUE(redInColumn(shot, x, plotTop, plotTop + 4)) << edge;
            EXPECT_TRUE(redInColumn(shot, x, plotBottom - 4, plotBottom)) << edge;
        }
        // The axis line: dark along the plot's bottom edge.
        for (double at : {-0.8 * widest, 0.3 * widest}) {
            const int x = int(std::lround(w->Chart1->pixelOf(*w->CustomAxis0, at, 0).x()));
            bool dark = false;
            for (int y = plotBottom - 1; y <= plotBottom + 1; ++y)
                dark = dark || shot.pixelColor(x, y).lightness() < 100;
            EXPECT_TRUE(dark) << at;
        }
    }
    EXPECT_TRUE(recorder().shown.empty());
}

// Mode X,Y puts two displacement axes side by side: at every width the
// chart pane may take, each keeps at least three labels, none of them
// running into its neighbour's.
TEST_F(SumChartControls, ModeXYKeepsAReadableScaleOnEachAxis)
{
    TFSumChartView* w = openAndLoad();
    w->RzRadioButton9->click();
    clickRow(w, 1);
    const QList<int> sizes = w->RzSplitter1->sizes();
    const int total = sizes[0] + sizes[1];
    for (int pane : {0, 240, 300, 364, 500, total}) {
        SCOPED_TRACE(pane);
        w->RzSplitter1->setSizes({pane, total - pane});  // 0 and total: as narrow and as wide as it goes
        QCoreApplication::processEvents();
        for (auto range : {std::pair{-50.0, 50.0}, std::pair{-200.0, 200.0}, std::pair{-7.5, 12.5}}) {
            SCOPED_TRACE(range.second);
            for (velmora::chart::Axis* axis : {w->CustomAxis0, w->CustomAxis1})
                axis->setRange(range.first, range.second);
            w->Chart1->refresh();
            for (velmora::chart::Axis* axis : {w->CustomAxis0, w->CustomAxis1}) {
                const QStringList labels = w->Chart1->axisLabels(*axis);
                EXPECT_GE(labels.size(), 3) << axis->title().toStdString() << ": " << labels.join(' ').toStdString()
                                            << " at " << w->Chart1->width();
            }
            // The Y axis ends at the chart's right edge: the labels reach its
            // last quarter there too (none left out for want of room).
            const QStringList y = w->Chart1->axisLabels(*w->CustomAxis1);
            EXPECT_TRUE(!y.isEmpty() && y.last().toDouble() > range.second - (range.second - range.first) / 4)
                << y.join(' ').toStdString();
        }
    }
}

// With many rows selected the legend stays inside the plot, with a scroll
// bar for the entries that do not fit, rather than running over the axis
// labels and titles below it.
TEST_F(SumChartControls, TheLegendOfManyRowsStaysInsideThePlot)
{
    hole.exec(QStringLiteral("ST_Data"),
              QStringLiteral("INSERT INTO Area_A (날짜) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 299) SELECT datetime('2026-04-01', '+' || (i * 10) || ' minutes') FROM n;"));
    TFSumChartView* w = openAndLoad("2026-04-01", "2026-04-03", 300);
    w->DBGridEh2->setFocus();
    clickRow(w, 0);
    QTest::keyClick(w->DBGridEh2, Qt::Key_A, Qt::ControlModifier);
    for (QRadioButton* mode : {w->RzRadioButton4, w->RzRadioButton9}) {
        SCOPED_TRACE(mode->text().toStdString());
        mode->click();
        EXPECT_EQ(legend(w).size(), 300);
        const QRect box = w->Chart1->legendRect();
        ASSERT_FALSE(box.isEmpty());
        const QPointF topLeft = w->Chart1->pixelOf(*w->CustomAxis0, w->CustomAxis0->minimum(), 0);
        const QPointF bottom = w->Chart1->pixelOf(*w->CustomAxis0, 0, w->Chart1->model().leftAxis().minimum());
        EXPECT_GE(box.top(), int(topLeft.y()) - 1);
        EXPECT_LE(box.bottom(), int(bottom.y()) + 1);
        EXPECT_LE(box.right(), w->Chart1->width());
        EXPECT_GE(box.left(), int(topLeft.x()) - 1);
    }
}

// The depth axis runs to one metre below the spin edit's minimum after the
// set-up, then to the spin values; "확대" narrows an axis by 5 % a step and
// never turns it over, "축소" widens it by 5 %; the displacement buttons and
// spin edits act on the axis whose radio button is checked. An end the axis
// refuses shows the chart's own error and leaves the axis as it was.
TEST_F(SumChartControls, AxisRangesAndZoomSteps)
{
    TFSumChartView* w = openAndLoad();
    velmora::chart::Axis& depth = w->Chart1->model().leftAxis();
    EXPECT_EQ(depth.minimum(), -71.0);
    EXPECT_EQ(depth.maximum(), 0.0);
    type(w->AdvSpinEdit2, QStringLiteral("-60.5"));
    EXPECT_EQ(w->AdvSpinEdit2->text(), QStringLiteral("-60.5"));
    EXPECT_EQ(depth.minimum(), -60.5);
    EXPECT_EQ(depth.maximum(), 0.0);

    const struct {
        const char* name;
        QPushButton* in;
        QPushButton* out;
        velmora::chart::Axis* axis;
        QRadioButton* radio;
    } axes[] = {{"depth", w->Button2, w->Button1, &depth, nullptr},
                {"X", w->Button4, w->Button3, w->CustomAxis0, w->RzRadioButton1},
                {"Y", w->Button4, w->Button3, w->CustomAxis1, w->RzRadioButton2}};
    w->RzRadioButton9->click();
    for (const auto& a : axes) {
        SCOPED_TRACE(a.name);
        if (a.radio)
            a.radio->click();
        double span = a.axis->maximum() - a.axis->minimum();
        const double middle = (a.axis->maximum() + a.axis->minimum()) / 2;
        for (int i = 0; i < 300; ++i) {
            a.in->click();
            const double now = a.axis->maximum() - a.axis->minimum();
            ASSERT_GT(now, 0.0) << i;
            ASSERT_NEAR(now, span * 0.95, 1e-9 * span) << i;
            span = now;
        }
        EXPECT_NEAR((a.axis->maximum() + a.axis->minimum()) / 2, middle, 1e-9);
        a.out->click();
        EXPECT_NEAR(a.axis->maximum() - a.axis->minimum(), span * 1.05, 1e-9 * span);
    }
    // The other displacement axis stays; its spin edits set the checked one.
    w->RzRadioButton2->click();
    type(w->AdvSpinEdit3, QStringLiteral("20"));
    EXPECT_EQ(w->CustomAxis1->maximum(), 20.0);
    EXPECT_EQ(w->CustomAxis1->minimum(), -50.0);
    EXPECT_LT(w->CustomAxis0->maximum() - w->CustomAxis0->minimum(), 1e-3);
    EXPECT_TRUE(recorder().shown.empty());

    w->AdvSpinEdit1->setValue(-50);
    w->AdvSpinEdit2->setValue(-10);
    EXPECT_EQ(recorder().errors(), QStringList{QStringLiteral("Axis Minimum Value must be <= Maximum")});
    EXPECT_EQ(depth.minimum(), -60.5);
    EXPECT_EQ(depth.maximum(), -50.0);
}

// Typing a negative maximum key by key: the "-" on its way is no value yet
// and raises no refusal; the axis follows once the text is a number.
TEST_F(SumChartControls, ANegativeMaximumIsTypedWithoutRefusals)
{
    TFSumChartView* w = openAndLoad();
    w->RzRadioButton1->click();
    w->AdvSpinEdit3->setValue(50);
    w->AdvSpinEdit4->setValue(-50);
    recorder().clear();
    w->AdvSpinEdit3->lineEdit()->selectAll();
    QTest::keyClicks(w->AdvSpinEdit3->lineEdit(), QStringLiteral("-5"));
    EXPECT_EQ(w->CustomAxis0->maximum(), -5.0);
    QTest::keyClick(w->AdvSpinEdit3, Qt::Key_Return);
    EXPECT_EQ(w->AdvSpinEdit3->text(), QStringLiteral("-5.0"));
    EXPECT_EQ(w->CustomAxis0->minimum(), -50.0);
    EXPECT_EQ(w->CustomAxis0->maximum(), -5.0);
    EXPECT_TRUE(recorder().shown.empty());
}

// A dragged band edge sets the limit: the start edge moved by less than half
// a hundredth counts as the end edge (the band snaps back), the start edge
// dragged past zero gives its size; the band lies at the limit as the edit
// shows it, the site keeps it unrounded and saves it. "적용" takes both
// edits, a negative value too.
TEST_F(SumChartControls, LimitBandsSetTheLimits)
{
    TFSumChartView* w = openAndLoad();
    w->RzRadioButton9->click();
    const auto stored = [](const char* name) {
        velmora::registry::Registry reg;
        reg.openKey(QStringLiteral("\\VelmoraQRTClient"), false);
        return reg.readFloat(QString::fromLatin1(name));
    };
    const struct {
        double start, end;
        double limit;
        const char* shown;
    } drags[] = {{5.004, -5, 5, "5"}, {-3.217, -5, 3.217, "3.22"}, {5, -7.5, 7.5, "7.5"}, {-5, 5, 5, "5"}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.start);
        w->RzNumericEdit1->setValue(5);
        w->RzButton7->click();
        w->ChartTool1->setStart(d.start);
        w->ChartTool1->setEnd(d.end);
        emit w->ChartTool1->resized();
        EXPECT_EQ(site.VLimitX, d.limit);
        EXPECT_EQ(stored("VLimitX"), d.limit);
        EXPECT_EQ(w->RzNumericEdit1->text(), QString::fromLatin1(d.shown));
        EXPECT_EQ(w->ChartTool1->start(), QString::fromLatin1(d.shown).toDouble());
        EXPECT_EQ(w->ChartTool1->end(), -QString::fromLatin1(d.shown).toDouble());
    }
    w->ChartTool2->setStart(2.5);
    emit w->ChartTool2->resized();
    EXPECT_EQ(site.VLimitY, 2.5);
    EXPECT_EQ(w->ChartTool2->end(), -2.5);

    // With the mouse, on the side-by-side axes: the X band's start edge out
    // to about 12, then the Y band's end edge out to about -9. The limit is
    // where the edge was let go, unrounded; band and edit show two decimals.
    const struct {
        velmora::chart::Axis* axis;
        velmora::chart::Band* band;
        velmora::widgets::NumericEdit* edit;
        double* limit;
        const char* key;
        double from, to;
    } mouseDrags[] = {{w->CustomAxis0, w->ChartTool1, w->RzNumericEdit1, &site.VLimitX, "VLimitX", 5, 12},
                      {w->CustomAxis1, w->ChartTool2, w->RzNumericEdit2, &site.VLimitY, "VLimitY", -5, -9}};
    for (const auto& d : mouseDrags) {
        SCOPED_TRACE(d.key);
        w->RzNumericEdit1->setValue(5);
        w->RzNumericEdit2->setValue(5);
        w->RzButton7->click();
        dragEdge(w, *d.axis, d.from, d.to);
        const double pixel = (d.axis->maximum() - d.axis->minimum()) / 100.0;  // more than a pixel
        EXPECT_NEAR(*d.limit, std::fabs(d.to), pixel);
        EXPECT_EQ(stored(d.key), *d.limit);
        const double shown = std::round(*d.limit * 100) / 100;
        EXPECT_NEAR(d.edit->value(), shown, 1e-9);
        EXPECT_EQ(d.band->start(), d.edit->value());
        EXPECT_EQ(d.band->end(), -d.edit->value());
    }

    w->RzNumericEdit1->setText(QStringLiteral("-2.5"));
    w->RzRadioButton4->click();  // the Y edit disabled: applied all the same
    w->RzNumericEdit2->setValue(4);
    w->RzButton7->click();
    EXPECT_EQ(site.VLimitX, -2.5);
    EXPECT_EQ(stored("VLimitX"), -2.5);
    EXPECT_EQ(w->ChartTool1->start(), -2.5);
    EXPECT_EQ(w->ChartTool1->end(), 2.5);
    EXPECT_EQ(stored("VLimitY"), 4.0);
    EXPECT_EQ(w->ChartTool2->start(), 4.0);
    EXPECT_TRUE(recorder().shown.empty());
}

// The print preview (the window's own, "그래프 출력") and the picture export
// show no band; afterwards each band is back exactly when its axis is shown:
// in mode Y only the Y band.
TEST_F(SumChartControls, PreviewAndExportLeaveTheBandsOut)
{
    TFSumChartView* w = openAndLoad();
    w->RzRadioButton5->click();
    clickRow(w, 2);
    std::vector<std::pair<bool, bool>> bandsWhileUp;
    const auto record = [&] { bandsWhileUp.emplace_back(w->ChartTool1->active(), w->ChartTool2->active()); };
    QImage page;
    recorder().onPreview = [&](const velmora::PaintPages&) {
        record();
        page = w->Chart1->renderImage(QSize(600, 500));
    };
    recorder().onChartExport = [&](const velmora::ChartExportRequest&) { record(); };
    const QString picture = settings.filePath(QStringLiteral("chart.png"));
    recorder().exportAnswers.push_back(velmora::ChartExportChoice{velmora::ImageFormat::Png, picture, QSize(640, 480)});

    w->Button5->click();
    EXPECT_FALSE(w->ChartTool1->active());
    EXPECT_TRUE(w->ChartTool2->active());
    w->Button7->click();
    EXPECT_FALSE(w->ChartTool1->active());
    EXPECT_TRUE(w->ChartTool2->active());

    ASSERT_EQ(recorder().shown.size(), 2u);
    EXPECT_EQ(recorder().shown[0].kind, velmora::test::Shown::Preview);
    EXPECT_EQ(recorder().shown[0].text, QStringLiteral("그래프 출력"));
    EXPECT_EQ(recorder().shown[1].kind, velmora::test::Shown::ChartExport);
    EXPECT_EQ(bandsWhileUp, (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}}));
    EXPECT_EQ(QImage(picture).size(), QSize(640, 480));
    EXPECT_FALSE(page.isNull());
}

// Each export adds a sheet to the window's workbook and saves all of it:
// two of one kind are "단순 변위" and "Sheet2", the second file holding both
// (read back by openpyxl and xlrd), the table's header, every row, dates and
// "0.###". Nothing loaded: "선택된 항목이 없습니다."; a cancelled dialog adds
// no sheet.
TEST_F(SumChartControls, ExportsGrowTheWindowsWorkbook)
{
    area.show();
    TFSumChartView* empty = open();
    recorder().clear();
    empty->RzButton2->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("선택된 항목이 없습니다.")});
    EXPECT_TRUE(recorder().saveRequests.empty());
    empty->close();

    TFSumChartView* w = openAndLoad();
    const QString first = settings.filePath(QStringLiteral("first.xlsx"));
    const QString second = settings.filePath(QStringLiteral("second.XLS"));
    recorder().saveAnswers = {first, std::nullopt, second};
    w->RzButton2->click();
    w->RzButton2->click();  // cancelled
    w->RzButton2->click();
    EXPECT_EQ(recorder().messages(), QStringList(2, QStringLiteral("엑셀 파일로 저장했습니다.")));
    ASSERT_EQ(recorder().saveRequests.size(), 3u);
    EXPECT_EQ(recorder().saveRequests[0].defaultSuffix, QStringLiteral("XLS"));
    EXPECT_EQ(recorder().saveRequests[0].filter, QStringLiteral("엑셀파일(*.XLS);;모든파일(*.*)"));

    const QJsonArray one = velmora::test::readBack(first);
    EXPECT_EQ(velmora::test::sheetNames(one), QStringList{QStringLiteral("단순 변위")});
    const QJsonArray two = velmora::test::readBack(second);
    ASSERT_EQ(velmora::test::sheetNames(two), (QStringList{QStringLiteral("단순 변위"), QStringLiteral("Sheet2")}));
    for (const QJsonArray& book : {one, two}) {
        const QJsonObject sheet = book.at(0).toObject();
        EXPECT_EQ(sheet.value(QStringLiteral("dataRows")).toInt(), 4);
        const QStringList header = velmora::test::strings(sheet.value(QStringLiteral("header")).toArray());
        ASSERT_EQ(header.size(), HoleInstallation::Sensors + 1);
        EXPECT_EQ(header[0], QStringLiteral("날짜"));
        EXPECT_EQ(header[4], HoleInstallation::sensorName(3));
        const QJsonArray date = velmora::test::cell(sheet, 0, 0);
        EXPECT_EQ(date.at(1).toString(), QStringLiteral("d"));
        EXPECT_TRUE(date.at(0).toString().startsWith(QStringLiteral("2026-03-10T00:00"))) << date.at(0).toString().toStdString();
        const QJsonArray value = velmora::test::cell(sheet, 2, 1);
        EXPECT_EQ(value.at(1).toString(), QStringLiteral("n"));
        EXPECT_NEAR(value.at(0).toDouble(), w->kbmMemTable1->columns[1].floats[2], 1e-12);
        EXPECT_EQ(value.at(2).toString(), QStringLiteral("0.###"));
    }

    // Cumulative: its own sheet name.
    w->RzRadioButton7->click();
    const QString third = settings.filePath(QStringLiteral("third.xls"));
    recorder().saveAnswers = {third};
    w->RzButton2->click();
    EXPECT_EQ(velmora::test::sheetNames(velmora::test::readBack(third)),
              (QStringList{QStringLiteral("단순 변위"), QStringLiteral("Sheet2"), QStringLiteral("누적 변위")}));
}

// A save that fails shows the error with the system's words instead of the
// confirmation, and what stood at that name stays as it was; the sheet stays
// in the window's workbook, so the next file holds it too.
TEST_F(SumChartControls, AFailedSaveSaysWhyAndKeepsTheEarlierFile)
{
    TFSumChartView* w = openAndLoad();
    const QString taken = settings.filePath(QStringLiteral("taken.xls"));
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile inside(taken + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("earlier");
    inside.close();
    struct Failure {
        QString file;
        QString because;
    };
    std::vector<Failure> failures{{settings.filePath(QStringLiteral("missing/data.xls")), QStringLiteral("No such file")},
                                  {taken, QStringLiteral("Is a directory")}};
    const QString readOnly = settings.filePath(QStringLiteral("readonly.xls"));
    if (::geteuid() != 0) {  // root may write any file
        QFile earlier(readOnly);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        earlier.setPermissions(QFile::ReadOwner);
        failures.push_back({readOnly, QString()});
    }
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.file.toStdString());
        recorder().clear();
        recorder().saveAnswers = {f.file};
        w->RzButton2->click();
        EXPECT_TRUE(recorder().messages().isEmpty());
        ASSERT_EQ(recorder().errors().size(), 1);
        EXPECT_TRUE(recorder().errors()[0].contains(f.because)) << recorder().errors()[0].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(settings.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
    EXPECT_EQ(inside.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(taken).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
    if (QFileInfo::exists(readOnly)) {
        QFile earlier(readOnly);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    }

    recorder().clear();
    const QString next = settings.filePath(QStringLiteral("next.xls"));
    recorder().saveAnswers = {next};
    w->RzButton2->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("엑셀 파일로 저장했습니다.")});
    EXPECT_EQ(velmora::test::sheetNames(velmora::test::readBack(next)).size(), int(failures.size()) + 1);
}
