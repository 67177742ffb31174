// The chart window's view controls: value and time axis zoom and edits, the
// chart's own scroll and zoom, the alarm band, the sensor-type presets, the
// point options, print preview and the sensor tree's fit in its panel.

#include "chartview/ChartView.h"

#include "chartview/ChartViewLogic.h"
#include "common/AxisZoom.h"
#include "common/LimitBand.h"
#include "platform/chart/Chart.h"
#include "platform/core/Stamp.h"
#include "platform/data/Query.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/ToolPanelTab.h"
#include "site/Site.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QScopedValueRollback>

#include <cmath>

using velmora::AxisRange;
using velmora::widgets::SpinEdit;

namespace {
AxisRange rangeOf(const velmora::chart::Axis& axis)
{
    return {axis.minimum(), axis.maximum()};
}
} // namespace

// --- Value axis -------------------------------------------------------------------------

void TFChartView::RzButton1Click()
{
    zoomValueAxis(velmora::zoomedOut);
}

void TFChartView::RzButton2Click()
{
    zoomValueAxis(velmora::zoomedIn);
}

void TFChartView::zoomValueAxis(AxisRange (*step)(const AxisRange&))
{
    velmora::chart::Axis& axis = DBChart1->model().leftAxis();
    velmora::zoomAxis(axis, step);
    RzSpinEdit3->setValue(axis.minimum());
    RzSpinEdit4->setValue(axis.maximum());
}

void TFChartView::RzSpinEdit3Change(SpinEdit* sender)
{
    if (valueEditsFollowMouse)
        return;
    double v = sender->value();
    if (sender->tag() == 1) {
        // The edit that was changed gives way: the minimum never shows above
        // the maximum.
        if (RzSpinEdit4->value() < v) {
            v = RzSpinEdit4->value();
            RzSpinEdit3->setValue(v);
        }
        setValueAxisEnd(true, v);
    } else if (sender->tag() == 2) {
        if (RzSpinEdit3->value() > v) {
            v = RzSpinEdit3->value();
            RzSpinEdit4->setValue(v);
        }
        setValueAxisEnd(false, v);
    }
}

void TFChartView::setValueAxisEnd(bool minimum, double value)
{
    velmora::chart::Axis& axis = DBChart1->model().leftAxis();
    if (minimum) {
        if (value > axis.maximum())
            axis.setMaximum(std::max(value, RzSpinEdit4->value()));
        axis.setMinimum(value);
    } else {
        if (value < axis.minimum())
            axis.setMinimum(std::min(value, RzSpinEdit3->value()));
        axis.setMaximum(value);
    }
}

// --- Time axis --------------------------------------------------------------------------

void TFChartView::fixTimeAxis()
{
    velmora::chart::Axis& axis = DBChart1->model().bottomAxis();
    if (!axis.automatic())
        return;
    // The range the chart shows now becomes the fixed range.
    DBChart1->refresh();
    axis.setAutomatic(false);
}

void TFChartView::releaseTimeAxis()
{
    velmora::chart::Axis& axis = DBChart1->model().bottomAxis();
    spanEndsAtNewest = false;
    if (axis.automatic())
        return;
    axis.setAutomatic(true);
    DBChart1->refresh();
}

void TFChartView::RzButton5Click()
{
    zoomTimeAxis(velmora::zoomedOut);
}

void TFChartView::RzButton6Click()
{
    zoomTimeAxis(velmora::zoomedInGuarded);
}

void TFChartView::zoomTimeAxis(AxisRange (*step)(const AxisRange&))
{
    fixTimeAxis();
    spanEndsAtNewest = false;
    velmora::chart::Axis& axis = DBChart1->model().bottomAxis();
    velmora::zoomAxis(axis, step);
    RzSpinEdit5->setValue(double(velmora::spanMinutesTruncated(rangeOf(axis))));
}

void TFChartView::RzSpinEdit5Change()
{
    const std::int64_t minutes = velmora::roundHalfEven(RzSpinEdit5->value());
    velmora::chart::Axis& axis = DBChart1->model().bottomAxis();
    if (!keepTimeAxisAutomatic && axis.automatic()) {
        // A span typed on an automatic axis shows the newest readings, and
        // the next spans typed keep them until something else moves the axis.
        fixTimeAxis();
        spanEndsAtNewest = true;
    }
    const double span = double(minutes) * velmora::oneMinute;
    if (spanEndsAtNewest && !axis.automatic())
        axis.setMinimum(axis.maximum() - span);
    else
        axis.setMaximum(axis.minimum() + span);
}

// --- The chart's own view events ---------------------------------------------------------

void TFChartView::DBChart1Scroll()
{
    spanEndsAtNewest = false;
    velmora::chart::Axis& value = DBChart1->model().leftAxis();
    const AxisRange chosen = rangeOf(value);
    {
        // Both edits first, then the axis from both: one edit at a time would
        // clamp against the other's old value.
        QScopedValueRollback quiet(valueEditsFollowMouse, true);
        RzSpinEdit3->setValue(chosen.min);
        RzSpinEdit4->setValue(chosen.max);
    }
    // The ends as the edits show them, unless rounding would make them meet
    // or cross: then the axis keeps the range the mouse chose.
    const double min = RzSpinEdit3->value();
    const double max = RzSpinEdit4->value();
    if (min < max)
        value.setRange(min, max);
}

void TFChartView::DBChart1Zoom()
{
    DBChart1Scroll();
    const velmora::chart::Axis& time = DBChart1->model().bottomAxis();
    // After an undone zoom the time axis is automatic again and stays so.
    QScopedValueRollback keepAutomatic(keepTimeAxisAutomatic, keepTimeAxisAutomatic || time.automatic());
    RzSpinEdit5->setValue(velmora::spanMinutes(rangeOf(time)));
}

// --- The alarm band -----------------------------------------------------------------------

void TFChartView::RzButton7Click()
{
    site.Limit = RzNumericEdit1->value();
    velmora::setLimitBand(*ChartTool4, RzNumericEdit1->value());
    site.SaveLimitSettings();
}

void TFChartView::ChartTool4Resized()
{
    site.Limit = velmora::takeDraggedLimit(*ChartTool4, *RzNumericEdit1);
    site.SaveLimitSettings();
}

// --- Sensor-type presets and point options ------------------------------------------------

void TFChartView::RzComboBox2Change()
{
    velmora::data::Query& type = *Sensor_Qry;
    // No match: the current row supplies the presets.
    type.locate(QStringLiteral("Type"), RzComboBox2->currentText());
    {
        QScopedValueRollback keepAutomatic(keepTimeAxisAutomatic, true);
        RzSpinEdit3->setValue(type.asFloat(QStringLiteral("VMin")));
        RzSpinEdit4->setValue(type.asFloat(QStringLiteral("VMax")));
        RzSpinEdit5->setValue(double(type.asInteger(QStringLiteral("MTime"))));
    }
    RzNumericEdit1->setValue(type.asFloat(QStringLiteral("Limit")));
    const velmora::chartview::PointOptions points = velmora::chartview::pointOptionsFromEtc(type.asInteger(QStringLiteral("ETC")));
    CheckBox1->setChecked(points.visible);
    RzNumericEdit2->setValue(points.size);
    DBChart1->model().leftAxis().setTitle(velmora::chartview::valueAxisTitle(type.asString(QStringLiteral("Unit"))));
    RzButton7->click();
    RzButton8->click();
}

void TFChartView::RzButton8Click()
{
    if (!connected())
        return;
    const std::int64_t type = Sensor_Qry->asInteger(QStringLiteral("ID"));
    for (int row = 0; row < kbmMemTable1->rowCount(); ++row) {
        const std::optional<int> slot = kbmMemTable1->seriesIndex(row);
        CurrentSensorCode = kbmMemTable1->sensorCode(row);
        const std::optional<int> area = velmora::chartview::areaIndexOfCode(CurrentSensorCode);
        if (!area || velmora::sensorTypeOf(CurrentSensorCode) != type)
            continue;
        if (velmora::chart::TimeSeries* s = slot ? seriesAt(*area, *slot) : nullptr) {
            const int size = int(std::trunc(RzNumericEdit2->value()));
            s->setPointSize(size, int(std::trunc(RzNumericEdit2->value())));
            s->setPointsVisible(CheckBox1->isChecked());
        }
    }
}

// --- Print and the panel ------------------------------------------------------------------

void TFChartView::Button2Click()
{
    if (!site.ChartPreviewer1)
        return;
    site.ChartPreviewer1->setChart(DBChart1);
    site.ChartPreviewer1->execute(this);
}

void TFChartView::AdvToolPanelTab1TabSlideOut(int, velmora::widgets::ToolPanel* panel)
{
    if (panel && panel->tag() == 1)
        FormResize();
}

void TFChartView::FormResize()
{
    // The tree fills its panel between the type box and the boxes below it:
    // the panel's layout places it, at once rather than at the next pass.
    if (QLayout* layout = AdvToolPanel1->layout())
        layout->activate();
}
