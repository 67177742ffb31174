// The chart window's series: one line series per data column of the area
// tables, bound to its area query while its sensor is checked, coloured from
// the settings ini file, named in the legend by area and display name.

#include "chartview/ChartView.h"

#include "chartview/ChartViewLogic.h"
#include "common/AreaLetters.h"
#include "common/IniFile.h"
#include "platform/chart/Chart.h"
#include "platform/core/Guarded.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/CheckTree.h"
#include "platform/widgets/ColorSelector.h"
#include "site/Site.h"

#include <QLabel>

#include <memory>

using velmora::chart::TimeSeries;
using velmora::data::ParamType;
using velmora::data::Query;
using velmora::widgets::CheckTree;

TimeSeries* TFChartView::seriesAt(int areaIndex, int slot) const
{
    // Only the slot is range-checked; columns without a series keep a null slot, so they also
    // yield nullptr.
    const auto& area = SeriesByArea[std::size_t(areaIndex)];
    return slot >= 0 && std::size_t(slot) < area.size() ? area[std::size_t(slot)] : nullptr;
}

void TFChartView::bindSeries(int areaIndex, TimeSeries& series, Query& query, bool bind)
{
    if (bind) {
        // It binds the area's time column, recorded by CreateSeries, and the value column named by
        // the series title, which CreateSeries set to the column name.
        series.bind(query, timeColumn[std::size_t(areaIndex)], series.title());
        series.setActive(true);
        series.setShowInLegend(true);
    } else {
        // Unbinding also hides the series and removes it from the legend, so an unchecked sensor
        // leaves nothing drawn.
        series.unbind();
        series.setActive(false);
        series.setShowInLegend(false);
    }
}

void TFChartView::CreateSeries()
{
    if (!connected())
        return;
    velmora::IniFile ini;
    ini.beginBatch();  // the colours first drawn are saved once, at the end
    velmora::chart::ChartModel& chart = DBChart1->model();
    for (int a = 0; a < 3; ++a) {
        const QString letter = velmora::AreaLetters[std::size_t(a)];
        Query* q = areaQuery(a);
        if (!q)
            continue;
        const QStringList fields = q->fieldNames();
        // The first field is the time column. Fields Time, c1, c2 give n = 2 with slots 0 and 1;
        // max keeps n at 0 for a query with no fields.
        const int n = std::max(0, int(fields.size()) - 1);
        SeriesCountByArea[std::size_t(a)] = n;
        // Slot i matches field i + 1, so a skipped column leaves a null slot and later series keep
        // their positions.
        SeriesByArea[std::size_t(a)].assign(std::size_t(n), nullptr);
        timeColumn[std::size_t(a)] = fields.value(0);
        const QString section = velmora::chartview::seriesColorSection(letter);
        for (int i = 0; i < n; ++i) {
            const QString column = fields[i + 1];
            if (velmora::chartview::typeWithoutSeries(velmora::sensorTypeOf(column)))
                continue;
            TimeSeries& s = chart.addTimeSeries();
            SeriesByArea[std::size_t(a)][std::size_t(i)] = &s;
            s.setPenWidth(2);
            s.setPointStyle(velmora::chartview::pointStyleForArea(a));
            s.setPointSize(4, 4);
            s.setPointsVisible(true);
            s.setActive(false);
            s.setShowInLegend(false);

            // The slot is recorded only when the column name equals an index row's code exactly;
            // index codes are at most ten characters.
            const int row = kbmMemTable1->locateCode(column);
            if (row >= 0)
                kbmMemTable1->setSeriesIndex(row, i);

            // Drawn for every series, so that the sequence of colours does not
            // depend on what the file holds.
            const velmora::WinColor random = velmora::chartview::drawSeriesColor(velmora::chartview::seriesColorGenerator());
            velmora::WinColor color = random;
            // A saved colour wins over the drawn one. A new column has the drawn colour written
            // under its name, so later runs reuse it.
            if (ini.valueExists(section, column))
                color = ini.readInteger(section, column, random);
            else
                ini.writeInteger(section, column, random);
            s.setColorValue(color);
            s.setTitle(column);
        }
    }
    ini.saveBatch();
}

void TFChartView::RzCheckTree1StateChange(Node* node, int newState)
{
    if (!connected() || !node)
        return;
    if (CheckTree::hasChildren(node)) {
        // An area root that becomes unchecked reopens its own area query.
        if (!node->parent() && newState == velmora::widgets::Unchecked) {
            const int root = CheckTree::siblingIndex(node);
            // The root's position among its siblings gives the area index 0 to 2, the same mapping
            // rootAreaLetter uses.
            if (root >= 0 && root < 3)
                if (Query* q = areaQuery(root)) {
                    velmora::WaitCursor hourglass;
                    q->close();
                    q->open();
                }
        }
        return;
    }
    // A leaf is found by its absolute node index. With several channel rows the first one is
    // taken, which is the code checkChannelCodes expects.
    const int row = kbmMemTable1->locateNode(RzCheckTree1->absoluteIndex(node));
    if (row < 0)
        return;
    const std::optional<int> leafSlot = kbmMemTable1->seriesIndex(row);
    CurrentSensorCode = kbmMemTable1->sensorCode(row);
    const std::optional<int> area = velmora::chartview::areaIndexOfCode(CurrentSensorCode);
    if (!area)
        return;
    Query* q = areaQuery(*area);
    if (!q)
        return;
    // Any state other than Checked unbinds.
    const bool bind = newState == velmora::widgets::Checked;
    const QStringList channels = velmora::chartview::checkChannelCodes(CurrentSensorCode);
    // A single-channel leaf binds only its own series. A leaf whose column got no series has no
    // slot and is left alone.
    if (channels.isEmpty()) {
        if (TimeSeries* s = leafSlot ? seriesAt(*area, *leafSlot) : nullptr)
            bindSeries(*area, *s, *q, bind);
        return;
    }
    for (const QString& code : channels) {
        // CurrentSensorCode is overwritten for each listed channel, whether or not its row exists.
        CurrentSensorCode = code;
        const int channelRow = kbmMemTable1->locateCode(code);
        if (channelRow < 0)
            continue;
        const std::optional<int> slot = kbmMemTable1->seriesIndex(channelRow);
        if (TimeSeries* s = slot ? seriesAt(*area, *slot) : nullptr)
            bindSeries(*area, *s, *q, bind);
    }
}

void TFChartView::RzCheckTree1MouseDown(const QPoint& pos)
{
    if (!connected())
        return;
    Node* node = RzCheckTree1->nodeAt(pos);
    // It reacts only to a click on the node that is already selected, so a first click selects the
    // node and a second click on it updates the label and selector.
    if (!node || node != RzCheckTree1->selectedNode())
        return;
    // Inner nodes and nodes without a check box show their own text and set the selector to black;
    // that text finds no index row, so the colour handler ignores it.
    if (CheckTree::hasChildren(node) || CheckTree::stateIndex(node) == velmora::widgets::NoCheckBox) {
        Label4->setText(node->text(0));
        AdvOfficeColorSelector1->setSelectedColor(velmora::winBlack);
        return;
    }
    const int row = kbmMemTable1->locateNode(RzCheckTree1->absoluteIndex(node));
    if (row < 0)
        return;
    CurrentSensorCode = kbmMemTable1->sensorCode(row);
    Label4->setText(CurrentSensorCode);
    const std::optional<int> area = velmora::chartview::areaIndexOfCode(CurrentSensorCode);
    const std::optional<int> slot = kbmMemTable1->seriesIndex(row);
    // With no area letter or no slot, the selector keeps whatever colour it showed before.
    if (TimeSeries* s = area && slot ? seriesAt(*area, *slot) : nullptr)
        AdvOfficeColorSelector1->setSelectedColor(s->colorValue());
}

void TFChartView::AdvOfficeColorSelector1SelectColor(velmora::WinColor color)
{
    // The sensor the user clicked, as the label shows it; a label without a
    // sensor code (nothing clicked yet, a type or area node) takes no colour.
    const QString code = Label4->text();
    const int row = kbmMemTable1->locateCode(code);
    if (row < 0)
        return;
    const std::optional<int> area = velmora::chartview::areaIndexOfCode(code);
    if (!area)
        return;
    velmora::IniFile ini;
    const std::optional<int> slot = kbmMemTable1->seriesIndex(row);
    if (TimeSeries* s = slot ? seriesAt(*area, *slot) : nullptr)
        s->setColorValue(color);
    // The colour is saved even when the code has no series, so CreateSeries will read it if a
    // series for that column is made later.
    ini.writeInteger(velmora::chartview::seriesColorSection(velmora::AreaLetters[std::size_t(*area)]), code, color);
}

QString TFChartView::DBChart1GetLegendText(const QString& legendText)
{
    // A fresh query for each legend entry, deleted on return by the unique_ptr.
    const std::unique_ptr<Query> q(new Query(this));
    q->setConnection(site.SensorIDConnection);
    q->requery(velmora::chartview::legendTextSql());
    q->setParam(QStringLiteral("Code"), ParamType::Text, legendText);
    // ArCode gets the code's first letter, which the statement compares with the Area table's ID.
    q->setParam(QStringLiteral("ArCode"), ParamType::Text, legendText.left(1));
    q->open();
    // The area and sensor name columns of the row the query stands on after opening, joined by a
    // space.
    return q->asString(QString::fromUtf8("지역")) + QLatin1Char(' ') + q->asString(QString::fromUtf8("센서명"));
}

void TFChartView::reportLegendFailure(std::exception_ptr failure)
{
    // Reported once; while the cause lasts each entry shows its sensor code,
    // and a failure is reported again only after a drawing has succeeded.
    if (legendFailureShown)
        return;
    legendFailureShown = true;
    velmora::reportFailure(failure);
}
