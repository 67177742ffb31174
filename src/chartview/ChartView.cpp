// The chart window's set-up and close, the sensor tree panel and the period
// commands. The construction is in ChartViewLayout.cpp.

#include "chartview/ChartView.h"

#include "chartview/ChartViewLogic.h"
#include "common/AreaLetters.h"
#include "common/AxisZoom.h"
#include "common/IniFile.h"
#include "common/LimitBand.h"
#include "platform/chart/Chart.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/core/Stamp.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/CheckTree.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/ToolPanelTab.h"
#include "site/Site.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

#include <algorithm>
#include <functional>
#include <memory>

using velmora::data::ParamType;
using velmora::data::Query;
using velmora::widgets::CheckTree;

namespace {

// Section of the settings file that holds VMin, VMax and MTime; applySavedChartRange reads it at
// set-up and FormClose writes it back when the window closes.
const QString ChartRange = QStringLiteral("ChartRange");

} // namespace

// --- Helpers ------------------------------------------------------------------------------

bool TFChartView::connected() const
{
    return site.DBConnection->connected();
}

Query* TFChartView::areaQuery(int areaIndex) const
{
    // Looks the area's query up by object name among direct children only. It returns null before
    // openAreaQueries has run (for example when set-up found no connection) and after FormClose
    // has deleted the queries, so every caller tests the result. areaIndex must be 0, 1 or 2.
    return findChild<Query*>(velmora::chartview::areaQueryName(velmora::AreaLetters[std::size_t(areaIndex)]),
                             Qt::FindDirectChildrenOnly);
}

// --- Set-up and close ----------------------------------------------------------------------

void TFChartView::FormCreate()
{
    resize(960, 650);
    velmora::chart::Axis& value = DBChart1->model().leftAxis();
    velmora::chart::Axis& time = DBChart1->model().bottomAxis();
    value.setLineColor(Qt::red);
    // Until a sensor is drawn the time axis shows the last week, not the
    // first days of the day count.
    const QDateTime now = QDateTime::currentDateTime();
    // The range is given in day serials: now minus seven days up to now.
    time.setRange(velmora::daySerialFromDateTime(now.addDays(-7)), velmora::daySerialFromDateTime(now));

    // Outside the guarded block: a failure here ends the set-up with the
    // standard error box.
    LoadAreaNames();

    // Writes of the span edit at set-up leave the time axis automatic, so
    // that the window opens showing every reading.
    QScopedValueRollback keepAutomatic(keepTimeAxisAutomatic, true);
    try {
        if (!connected()) {
            velmora::prompts().message(QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다."));
        } else {
            // The area queries are created here; until then areaQuery finds nothing. If one open
            // throws, the catch below reports it, and the queries already created stay as
            // children.
            openAreaQueries();
            if (kbmMemTable1->active())
                kbmMemTable1->close();
            // The memory table is closed, emptied and reopened so that BuildSensorIndex appends to
            // an empty table.
            kbmMemTable1->emptyTable();
            kbmMemTable1->open();
            BuildSensorIndex();
            CreateSeries();
            {
                velmora::IniFile ini;
                // The settings object lives only inside this block.
                applySavedChartRange(ini);
            }
            fillTypeLists();
            // Runs the second list's change handler once by hand for the type that fillTypeLists
            // selected.
            RzComboBox2Change();
        }
    } catch (...) {
        // The window's own words, and beneath them what failed: the server's
        // message, a settings file that cannot be written, a row that cannot
        // be read.
        const QString cause = velmora::failureText(std::current_exception());
        velmora::prompts().message(QStringLiteral("데이터 베이스연결이 잘못 되었습니다.")
                                   + (cause.isEmpty() ? QString() : QStringLiteral("\n") + cause));
    }

    // Uses the same `now` as the time axis above, so the period edits and the axis show the same
    // week.
    RzDateTimeEdit1->setDateTime(now.addDays(-7));
    RzDateTimeEdit2->setDateTime(now);

    RzNumericEdit1->setValue(site.Limit);
    velmora::setLimitBand(*ChartTool4, site.Limit);

    // One handler serves both value edits and is told which one changed. These calls still run
    // under keepAutomatic, which is restored only when FormCreate returns.
    RzSpinEdit3Change(RzSpinEdit3);
    RzSpinEdit3Change(RzSpinEdit4);
    RzSpinEdit5Change();
}

void TFChartView::openAreaQueries()
{
    velmora::WaitCursor hourglass;  // the readings of three areas
    for (int i = 0; i < 3; ++i) {
        const QString letter = velmora::AreaLetters[std::size_t(i)];
        // Each query has the window as its parent and is named after its letter so that areaQuery
        // can find it later. Only the first three letters of AreaLetters are used.
        auto* q = new Query(this);
        q->setObjectName(velmora::chartview::areaQueryName(letter));
        q->close();
        q->setConnection(site.DBConnection);
        q->setSql(velmora::chartview::areaQuerySql(letter));
        q->open();
    }
}

void TFChartView::applySavedChartRange(velmora::IniFile& ini)
{
    velmora::chart::Axis& value = DBChart1->model().leftAxis();
    if (ini.valueExists(ChartRange, QStringLiteral("VMax"))) {
        // The maximum's default is the axis's maximum before the minimum
        // was applied.
        const double layoutMaximum = value.maximum();
        // Only VMax is tested for existence. If VMax is present but VMin is absent, VMin falls
        // back to the axis's current minimum and MTime to defaultMTime.
        RzSpinEdit3->setValue(ini.readFloat(ChartRange, QStringLiteral("VMin"), value.minimum()));
        RzSpinEdit4->setValue(ini.readFloat(ChartRange, QStringLiteral("VMax"), layoutMaximum));
        RzSpinEdit5->setValue(ini.readInteger(ChartRange, QStringLiteral("MTime"), velmora::chartview::defaultMTime));
    } else {
        ini.writeFloat(ChartRange, QStringLiteral("VMax"), velmora::chartview::defaultVMax);
        ini.writeFloat(ChartRange, QStringLiteral("VMin"), velmora::chartview::defaultVMin);
        ini.writeInteger(ChartRange, QStringLiteral("MTime"), velmora::chartview::defaultMTime);
        RzSpinEdit3->setValue(velmora::chartview::defaultVMin);
        RzSpinEdit4->setValue(velmora::chartview::defaultVMax);
        RzSpinEdit5->setValue(velmora::chartview::defaultMTime);
    }
}

void TFChartView::fillTypeLists()
{
    Sensor_Qry->close();
    Sensor_Qry->setConnection(site.SensorIDConnection);
    Sensor_Qry->setSql(velmora::chartview::sensorTypeListSql());
    Sensor_Qry->open();
    // Every type goes into both lists in the same order, so an index means the same type in each;
    // RzComboBox1Change relies on this when it copies the index across.
    for (Sensor_Qry->first(); !Sensor_Qry->eof(); Sensor_Qry->next()) {
        const QString type = Sensor_Qry->asString(QStringLiteral("Type"));
        RzComboBox1->addItem(type);
        RzComboBox2->addItem(type);
    }
    // An empty type list leaves both lists with no selection (-1).
    RzComboBox1->setCurrentIndex(RzComboBox1->count() ? 0 : -1);
    RzComboBox2->setCurrentIndex(RzComboBox2->count() ? 0 : -1);
}

void TFChartView::FormClose()
{
    Sensor_Qry->close();
    {
        velmora::IniFile ini;
        ini.writeFloat(ChartRange, QStringLiteral("VMax"), RzSpinEdit4->value());
        ini.writeFloat(ChartRange, QStringLiteral("VMin"), RzSpinEdit3->value());
        // Rounds half to even before narrowing: 2.5 is stored as 2 and 3.5 as 4.
        ini.writeInteger(ChartRange, QStringLiteral("MTime"),
                         std::int32_t(velmora::roundHalfEven(RzSpinEdit5->value())));
    }
    kbmMemTable1->close();
    for (int i = 0; i < 3; ++i) {
        // The area's series are let go of before its query is deleted.
        SeriesByArea[std::size_t(i)] = {};
        if (Query* q = areaQuery(i))
            delete q;
    }
}

// --- Period commands ----------------------------------------------------------------------

void TFChartView::RzButton3Click()
{
    if (!connected())
        return;
    // The period comes from the two date edits; RzButton4Click passes null instead, which reloads
    // each area's full statement without parameters.
    const velmora::chartview::Period period = velmora::chartview::periodBounds(RzDateTimeEdit1->dateTime(), RzDateTimeEdit2->dateTime());
    requeryAreas(&period);
}

void TFChartView::RzButton4Click()
{
    if (!connected())
        return;
    requeryAreas(nullptr);
}

void TFChartView::requeryAreas(const velmora::chartview::Period* period)
{
    velmora::WaitCursor hourglass;
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        // Only setStateIndex is called here, not RzCheckTree1StateChange, so unchecking runs none
        // of the handler's work; RzComboBox1Change calls both.
        if (CheckTree::isNodeEnabled(node) && CheckTree::stateIndex(node) != velmora::widgets::NoCheckBox)
            RzCheckTree1->setStateIndex(node, velmora::widgets::Unchecked);
    }
    // Every series is let go of before any area is queried again: an area
    // that fails leaves none bound, drawn or in the legend.
    for (int i = 0; i < 3; ++i) {
        Query* q = areaQuery(i);
        if (!q)
            continue;
        const QStringList fields = q->fieldNames();
        for (int j = 0; j < SeriesCountByArea[std::size_t(i)]; ++j) {
            // Field 0 is skipped, so the series at j matches field j+1. When there is no field
            // j+1, the series is unbound anyway.
            if (j + 1 < fields.size() && velmora::chartview::typeWithoutSeries(velmora::sensorTypeOf(fields[j + 1])))
                continue;
            if (velmora::chart::TimeSeries* s = seriesAt(i, j))
                bindSeries(i, *s, *q, false);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const QString letter = velmora::AreaLetters[std::size_t(i)];
        Query* q = areaQuery(i);
        if (!q)
            continue;
        // The statement is replaced first and the parameters are set afterwards, so they belong to
        // the new statement; the full statement gets no parameters.
        q->requery(period ? velmora::chartview::areaPeriodSql(letter) : velmora::chartview::areaQuerySql(letter));
        if (period) {
            q->setParam(QStringLiteral("STDate"), ParamType::DateTime, period->start);
            q->setParam(QStringLiteral("EDDate"), ParamType::DateTime, period->end);
        }
        q->open();
    }
    // The new readings show, whatever range the time axis was fixed at.
    releaseTimeAxis();
}

// --- The sensor tree and the sensor codes -----------------------------------------------

void TFChartView::LoadAreaNames()
{
    const std::vector<velmora::AreaName> areas = site.areaNames();
    int root = 0;
    // Only root nodes take letters, in tree order: the first root gets rootAreaLetter(0), the
    // second rootAreaLetter(1), and so on.
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        if (node->parent())
            continue;
        // A letter the table lacks leaves the root's caption as it is.
        const QString letter = velmora::chartview::rootAreaLetter(root++);
        const auto area = std::find_if(areas.begin(), areas.end(),
                                       [&letter](const velmora::AreaName& a) { return a.id == letter; });
        if (area != areas.end())
            node->setText(0, area->name);
    }
}

bool TFChartView::SensorCodeFromPath(const QString& path)
{
    const velmora::chartview::SensorPath parts = velmora::chartview::splitSensorPath(path);
    // An excluded type leaves CurrentSensorCode empty and returns false, so BuildSensorIndex and
    // Button1Click skip the node.
    if (velmora::chartview::isExcludedSensorType(parts.type)) {
        CurrentSensorCode.clear();
        return false;
    }
    // The unique_ptr deletes the query on every return path, even though the query also has the
    // window as its parent.
    const std::unique_ptr<Query> q(new Query(this));
    q->setConnection(site.SensorIDConnection);
    // One look-up: true when it found a row (the first row is current).
    auto lookup = [&q](const QString& sql, const std::function<void(Query&)>& params) {
        q->requery(sql);
        params(*q);
        q->open();
        return q->recordCount() != 0;
    };
    const QString id = QStringLiteral("ID");

    // The order of the look-ups matters: the sensor look-up below uses the area and type found
    // here. A miss gives "?" for the area and 0 for the position, type or sensor, and the method
    // still returns true with those values in the code.
    const QString area = lookup(QStringLiteral("Select * from Area where 지역=:Area;"),
                                [&](Query& l) { l.setParam(QStringLiteral("Area"), ParamType::Text, parts.area); })
                             ? q->asString(id)
                             : QStringLiteral("?");
    const int position = lookup(QStringLiteral("Select * from Position_Name where Name=:PositionName;"),
                                [&](Query& l) { l.setParam(QStringLiteral("PositionName"), ParamType::Text, parts.position); })
                             ? int(q->asInteger(id))
                             : 0;
    const int type = lookup(QStringLiteral("Select * from Sensor_Type where Type=:Type;"),
                            [&](Query& l) { l.setParam(QStringLiteral("Type"), ParamType::Text, parts.type); })
                         ? int(q->asInteger(id))
                         : 0;
    const QString lookupName = velmora::chartview::sensorLookupName(parts.sensor, type);
    const int sensor =
        lookup(QStringLiteral("Select * from Sensor_Name where 지역_ID=:sArea AND 센서명=:sName AND 센서타입_ID=:sType;"),
               [&](Query& l) {
                   l.setParam(QStringLiteral("sArea"), ParamType::Text, area);
                   l.setParam(QStringLiteral("sName"), ParamType::Text, lookupName);
                   l.setParam(QStringLiteral("sType"), ParamType::Integer, type);
               })
            ? int(q->asInteger(id))
            : 0;
    q->close();

    CurrentSensorCode =
        velmora::SensorCode::encode(area, type, position, sensor, velmora::chartview::channelDigit(parts.sensor, type));
    return true;
}

void TFChartView::BuildSensorIndex()
{
    velmora::WaitCursor hourglass;
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        // Only leaves are indexed, and only those whose path yields a code.
        if (CheckTree::hasChildren(node) || !SensorCodeFromPath(RzCheckTree1->path(node)))
            continue;
        for (const QString& code : velmora::chartview::indexRowCodes(CurrentSensorCode)) {
            // Every index code overwrites CurrentSensorCode, so the last one remains afterwards;
            // each row stores the node's index n together with the code.
            CurrentSensorCode = code;
            kbmMemTable1->append(n, code);
        }
    }
}

void TFChartView::Button1Click()
{
    Memo1->clear();
    std::vector<CheckTree::Node*> leaves;
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n)
        if (!CheckTree::hasChildren(RzCheckTree1->node(n)))
            leaves.push_back(RzCheckTree1->node(n));
    for (CheckTree::Node* leaf : leaves) {
        const QString path = RzCheckTree1->path(leaf);
        // Each line reads "path:code"; leaves of excluded types are left out.
        if (SensorCodeFromPath(path))
            Memo1->appendPlainText(path + QLatin1Char(':') + CurrentSensorCode);
    }
}

void TFChartView::RzCheckTree1Change(Node* node)
{
    // Nothing is shown without a node or a site status bar; panel 2 gets the sibling index and
    // level, panel 3 the tree-wide index.
    if (!node || !site.AdvOfficeStatusBar1)
        return;
    const QString text = node->text(0);
    site.AdvOfficeStatusBar1->setPanelText(
        2, velmora::chartview::nodePanel2Text(text, CheckTree::siblingIndex(node), CheckTree::level(node)));
    site.AdvOfficeStatusBar1->setPanelText(3, velmora::chartview::nodePanel3Text(text, RzCheckTree1->absoluteIndex(node)));
}

void TFChartView::RzCheckTree1MouseLeave()
{
    AdvToolPanel1->setFocus();
}

void TFChartView::RzCheckTree1StateChanging(Node* node, int, bool& allowChange)
{
    // A node without a check box never changes state.
    if (CheckTree::stateIndex(node) == velmora::widgets::NoCheckBox)
        allowChange = false;
}

void TFChartView::RzComboBox1Change()
{
    // Copying the index assumes both lists hold the same types in the same order, as fillTypeLists
    // builds them.
    RzComboBox2->setCurrentIndex(RzComboBox1->currentIndex());
    RzComboBox2Change();
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        if (CheckTree::isNodeEnabled(node) && CheckTree::stateIndex(node) != velmora::widgets::NoCheckBox) {
            RzCheckTree1->setStateIndex(node, velmora::widgets::Unchecked);
            // Unlike requeryAreas, this runs the state-change handler for each node it unchecks.
            RzCheckTree1StateChange(node, velmora::widgets::Unchecked);
        }
    }
    // The unchecked roots reopened their area queries: the time axis goes
    // back to the readings.
    if (connected())
        releaseTimeAxis();
    // Everything is collapsed first; then every node whose caption equals the chosen type is
    // expanded, along with its parent and grandparent where they exist.
    RzCheckTree1->fullCollapse();
    const QString type = RzComboBox1->currentText();
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        if (node->text(0) != type)
            continue;
        RzCheckTree1->expandNode(node, true);
        // Ancestors that a node high in the tree lacks are passed over.
        CheckTree::Node* parent = node->parent();
        if (parent && parent->parent())
            RzCheckTree1->expandNode(parent->parent(), false);
        if (parent)
            RzCheckTree1->expandNode(parent, false);
    }
}
