// The displacement window's handlers: the set-up and the base date, the
// load, and what the chart shows of the selected rows. The chart controls'
// handlers are in SumChartControls.cpp, the construction in SumChartLayout.cpp.

#include "sumchart/SumChart.h"

#include "common/DateText.h"
#include "common/IniFile.h"
#include "common/LimitBand.h"
#include "platform/chart/Chart.h"
#include "platform/core/Memory.h"
#include "platform/core/Prompts.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/Connection.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "site/Site.h"

#include <QComboBox>
#include <QRadioButton>

using velmora::chart::Axis;
using velmora::data::ParamType;
using velmora::data::Query;
using velmora::data::ResultSet;

namespace {

const QString notLoggedIn = QStringLiteral("로그인 되어 있지 않습니다.");
const QString notConnected = QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다.");
const QString baseDateSection = QStringLiteral("BaseDATE");

QString baseDateKey(int holeIndex)
{
    return QStringLiteral("DATE") + QString::number(holeIndex);
}

} // namespace

int TFSumChartView::tagOf(const QObject* sender)
{
    return sender ? sender->property("Tag").toInt() : 0;
}

// --- set-up and base date ---------------------------------------------------------

void TFSumChartView::FormCreate()
{
    resize(1000, 800);
    HoleOffsets[0] = velmora::sumchart::holes()[0].offsets;
    // Before the hole choice: the base-date list, and the default base date
    // it stores, are written in the form every later list has.
    velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
    if (site.DBConnection->connected()) {
        Data_Qry->setConnection(site.DBConnection);
        InitQry->setConnection(site.DBConnection);
        setDepthControls(0);
        AdvSpinEdit3->setValue(50);
        AdvSpinEdit4->setValue(-50);
        RzNumericEdit1->setValue(site.VLimitX);
        RzNumericEdit2->setValue(site.VLimitY);
        setLimitBands(site.VLimitX, site.VLimitY);
        ComboBox2->setCurrentIndex(0);
        ComboBox2Change();
    } else {
        velmora::prompts().message(notConnected);
    }
    DateTimePicker1->setDate(QDate::currentDate().addDays(-7));
    DateTimePicker2->setDate(QDate::currentDate());
    RzRadioButton4Click(RzRadioButton4);
}

void TFSumChartView::FormShow()
{
    ComboBox2Change();
}

void TFSumChartView::setDepthControls(int holeIndex)
{
    const velmora::sumchart::HoleOffset& offsets = HoleOffsets[std::size_t(holeIndex)];
    AdvSpinEdit1->setValue(0);
    AdvSpinEdit2->setValue(velmora::sumchart::bottomDepth(offsets, DepthCount, DepthInterval));
    Axis& depth = Chart1->model().leftAxis();
    depth.setMinimum(AdvSpinEdit2->value() - 1);
    depth.setMaximum(AdvSpinEdit1->value());
}

void TFSumChartView::ComboBox2Change()
{
    const int index = ComboBox2->currentIndex();
    if (index < 0 || index >= int(velmora::sumchart::holes().size()))
        return;
    const velmora::sumchart::HoleDefinition& hole = velmora::sumchart::holes()[std::size_t(index)];
    DepthCount = hole.depthCount;
    DepthInterval = hole.depthInterval;
    setDepthControls(index);
    if (!site.DBReady) {
        velmora::prompts().message(notLoggedIn);
        return;
    }
    if (!site.DBConnection->connected()) {
        velmora::prompts().message(notConnected);
        return;
    }

    InitQry->close();
    InitQry->setSql(hole.listSql);
    InitQry->open();
    const ResultSet& times = InitQry->result();
    if (times.columnCount() > 0)
        BaseDates->fill(times.columns[0], velmora::longTimeFormat());
    else
        BaseDates->clear();
    InitQry->close();
    ComboBox1->setCurrentIndex(-1);

    {
        velmora::IniFile ini;
        const QString key = baseDateKey(index);
        const QString first = BaseDates->text(0);
        const bool stored = ini.valueExists(baseDateSection, key);
        QString value = stored ? ini.readString(baseDateSection, key, first) : QString();
        if (!stored || value.isEmpty()) {
            ini.writeString(baseDateSection, key, first);
            value = first;
        }
        BaseDate = value;
    }
    if (!BaseDate.isEmpty()) {
        // A text stored under another time form (as earlier versions wrote
        // the default) names its entry too; the box then shows, and the load
        // uses, the entry's text.
        const int at = BaseDates->indexOfBaseDate(BaseDate);
        ComboBox1->setCurrentIndex(at);
        if (at >= 0)
            BaseDate = BaseDates->text(at);
    }
    ComboBox1->update();
}

void TFSumChartView::ComboBox1xChange()
{
    BaseDate = ComboBox1->currentText();
    velmora::IniFile ini;
    ini.writeString(baseDateSection, baseDateKey(ComboBox2->currentIndex()), BaseDate);
}

void TFSumChartView::RzButton1Click()
{
    close();
}

void TFSumChartView::FormClose()
{
    if (kbmMemTable1) {
        DBGridEh2->setResult(nullptr);
        kbmMemTable1.reset();
    }
    Data_Qry->close();
    InitQry->close();
    // The arrays go; the profiles stay with the chart.
    XSeries = {};
    YSeries = {};
}

// The limit bands from -L to +L, as the set-up and "적용" set them.
void TFSumChartView::setLimitBands(double x, double y)
{
    velmora::setLimitBand(*ChartTool1, x);
    velmora::setLimitBand(*ChartTool2, y);
}

// --- the load ---------------------------------------------------------------------------

velmora::sumchart::DisplacementMode TFSumChartView::displacementMode() const
{
    return RzRadioButton6->isChecked() ? velmora::sumchart::DisplacementMode::Simple : velmora::sumchart::DisplacementMode::Cumulative;
}

void TFSumChartView::Button6Click()
{
    Chart1->model().setTitle(RzRadioButton6->isChecked() ? QStringLiteral("단순 변위") : QStringLiteral("누적 변위"));
    LoadDisplacementProfiles();
}

void TFSumChartView::LoadDisplacementProfiles()
{
    using namespace velmora::sumchart;
    if (!site.DBReady) {
        velmora::prompts().message(notLoggedIn);
        return;
    }
    if (!site.DBConnection->connected()) {
        velmora::prompts().message(notConnected);
        return;
    }
    velmora::WaitCursor hourglass;
    const std::unique_ptr<Query> sensorQuery(new Query(this));
    sensorQuery->setConnection(site.SensorIDConnection);
    const int holeIndex = ComboBox2->currentIndex();
    const HoleDefinition& hole = holes().at(std::size_t(holeIndex));
    BottomDepth = bottomDepth(HoleOffsets.at(std::size_t(holeIndex)), DepthCount, DepthInterval);

    sensorQuery->requery(hole.sensorListSql);
    sensorQuery->open();
    const std::vector<Sensor> sensors = sensorList(sensorQuery->result());

    // The table is rebuilt: closed, then open and empty with its new fields.
    if (kbmMemTable1) {
        DBGridEh2->setResult(nullptr);
        kbmMemTable1.reset();
    }
    openResultTable(emptyResultTable(sensors));
    if (ComboBox1->count() == 0) {
        velmora::prompts().message(QStringLiteral("데이터가 없습니다."));
        return;
    }

    const QString select = selectList(sensors);
    InitQry->requery(baseRowSql(select, hole.areaTable));
    InitQry->setParam(QStringLiteral("기준날짜"), ParamType::Text, BaseDate);
    InitQry->open();
    readBaseReadings(InitQry->result(), BaseX, BaseY);

    Data_Qry->requery(periodSql(select, hole.areaTable));
    const velmora::DayPeriod period
        = velmora::dayPeriod(DateTimePicker1->date(), DateTimePicker2->date(), velmora::sumchart::loadPeriodEnd);
    Data_Qry->setParam(QStringLiteral("StDateA"), ParamType::DateTime, period.start);
    Data_Qry->setParam(QStringLiteral("EdDateA"), ParamType::DateTime, period.end);
    Data_Qry->open();

    // The period's rows become the result table in place: their memory is
    // the table's, and the query lets go of them.
    auto table = std::make_shared<ResultSet>(std::move(Data_Qry->result()));
    Data_Qry->close();
    if (table->columnCount() != kbmMemTable1->columnCount())
        throw velmora::data::DbError(QStringLiteral("The readings came with %1 columns instead of %2.")
                                         .arg(table->columnCount())
                                         .arg(kbmMemTable1->columnCount()));
    for (int k = 0; k < table->columnCount(); ++k)
        table->columns[std::size_t(k)].name = kbmMemTable1->columns[std::size_t(k)].name;

    std::exception_ptr failure;
    try {
        toDisplacements(*table, BaseX, BaseY, displacementMode());
    } catch (...) {
        failure = std::current_exception();  // the rows before the failing one stay
    }
    replaceProfiles(table);
    // The earlier load's table and profiles are gone: their memory too.
    velmora::releaseFreedMemory();
    if (failure)
        std::rethrow_exception(failure);
}

void TFSumChartView::openResultTable(ResultSet table)
{
    kbmMemTable1 = std::make_shared<ResultSet>(std::move(table));
    showResultTable();
}

void TFSumChartView::showResultTable()
{
    // Attached, the grid makes the last row current; no row is selected, so
    // every profile stays hidden.
    ownSelection = true;
    DBGridEh2->setResult(kbmMemTable1.get());
    DBGridEh2->selectionModel()->clearSelection();
    for (int column = 1; column < DBGridEh2->colCount(); ++column)
        DBGridEh2->setShowBands(column, true);
    ownSelection = false;
}

void TFSumChartView::replaceProfiles(std::shared_ptr<ResultSet> table)
{
    using namespace velmora::sumchart;
    // Every previous profile goes, and with the last of them the table they
    // were read from.
    XSeries = {};
    YSeries = {};
    velmora::chart::ChartModel& m = Chart1->model();
    m.removeProfileSeries();

    const int rows = table->rowCount();
    XSeries.reserve(std::size_t(rows));
    YSeries.reserve(std::size_t(rows));
    const ProfileLayout layout{BottomDepth, HoleOffsets.at(std::size_t(ComboBox2->currentIndex())).BottomOffset,
                               DepthInterval};
    const auto xs = std::make_shared<DisplacementProfiles>(table, layout, DisplacementProfiles::X);
    const auto ys = std::make_shared<DisplacementProfiles>(table, layout, DisplacementProfiles::Y);
    const auto profile = [&](Axis& axis, int row, const QString& title,
                             const std::shared_ptr<DisplacementProfiles>& source) {
        velmora::chart::ProfileSeries& s = m.addProfileSeries(axis);
        s.setTitle(title);
        s.setPenWidth(2);
        s.setPointsVisible(true);
        s.setPointSize(4, 4);
        s.setPointStyle(profilePointStyle(row));
        s.setColor(profileColor(row));
        s.setSource(source, std::size_t(row));
        return &s;
    };
    // A row counts only with both of its profiles: the table ends where they do.
    struct Show {
        TFSumChartView* w;
        std::shared_ptr<ResultSet> table;
        ~Show()
        {
            keepRows(*table, int(w->YSeries.size()));
            w->XSeries.resize(w->YSeries.size());
            w->kbmMemTable1 = table;
            w->showResultTable();
        }
    } show{this, table};
    const velmora::data::Column& times = table->columns.front();
    const QString timeFormat = velmora::longTimeFormat();
    for (int r = 0; r < rows; ++r) {
        // Titled as the base-date list writes reading times.
        const QString title = times.type == velmora::data::FieldType::DateTime && !times.isNull(std::size_t(r))
            ? velmora::stampText(times.stamps[std::size_t(r)], timeFormat)
            : velmora::dateTimeText(times.asDateTime(std::size_t(r)));
        XSeries.push_back(profile(*CustomAxis0, r, title, xs));
        YSeries.push_back(profile(*CustomAxis1, r, title, ys));
    }
}

// --- what the chart shows -------------------------------------------------------------

void TFSumChartView::SetProfileVisible(int row, bool selected)
{
    if (row < 0 || row >= int(XSeries.size()) || row >= int(YSeries.size()))
        return;
    velmora::chart::ProfileSeries& x = *XSeries[std::size_t(row)];
    velmora::chart::ProfileSeries& y = *YSeries[std::size_t(row)];
    x.setActive(selected && CustomAxis0->visible());
    y.setActive(selected && CustomAxis1->visible());
    if (x.active()) {
        x.setShowInLegend(true);
        y.setShowInLegend(false);
    } else if (y.active()) {
        y.setShowInLegend(true);
    }
}

std::vector<bool> TFSumChartView::selectedRows() const
{
    // Whole rows only: a rectangle or a column selects no reading time.
    return DBGridEh2->wholeRowsSelected();
}

void TFSumChartView::showSelectedProfiles()
{
    const std::vector<bool> selected = selectedRows();
    const std::size_t rows = std::min({selected.size(), XSeries.size(), YSeries.size()});
    for (std::size_t row = 0; row < rows; ++row) {
        const bool drawn = XSeries[row]->active() || YSeries[row]->active();
        if (drawn != selected[row])
            SetProfileVisible(int(row), selected[row]);
    }
}

void TFSumChartView::setCurrentRow(int row)
{
    const QModelIndex current = DBGridEh2->currentIndex();
    const QModelIndex at = DBGridEh2->resultModel()->index(row, current.isValid() ? current.column() : 0);
    ownSelection = true;
    DBGridEh2->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    ownSelection = false;
}

void TFSumChartView::DBGridEh2SelectionChanged()
{
    if (!kbmMemTable1 || kbmMemTable1->rowCount() == 0)
        return;
    // Exactly the selected rows are drawn, whatever changed the selection
    // (a click, Ctrl or Shift with it, the arrow keys, Ctrl+A). The grid's
    // current row stays where the user put it, so Shift with the arrow keys
    // goes on from there.
    showSelectedProfiles();
}

void TFSumChartView::RzRadioButton4Click(QRadioButton* sender)
{
    const velmora::sumchart::AxisMode mode = velmora::sumchart::axisMode(tagOf(sender));
    if (mode.xPlace)
        CustomAxis0->setPosition(mode.xPlace->start, mode.xPlace->end);
    if (mode.yPlace)
        CustomAxis1->setPosition(mode.yPlace->start, mode.yPlace->end);
    (mode.actOnX ? RzRadioButton1 : RzRadioButton2)->setChecked(true);
    ChartTool1->setActive(mode.xOn);
    ChartTool2->setActive(mode.yOn);
    CustomAxis0->setVisible(ChartTool1->active());
    CustomAxis1->setVisible(ChartTool2->active());
    RzRadioButton1->setEnabled(ChartTool1->active());
    RzNumericEdit1->setEnabled(ChartTool1->active());
    RzRadioButton2->setEnabled(ChartTool2->active());
    RzNumericEdit2->setEnabled(ChartTool2->active());
    if (kbmMemTable1) {
        // Exactly the selected rows' profiles, on the axes shown.
        const std::vector<bool> selected = selectedRows();
        for (std::size_t row = 0; row < selected.size(); ++row)
            SetProfileVisible(int(row), selected[row]);
        const auto last = std::find(selected.rbegin(), selected.rend(), true);
        if (last != selected.rend())
            setCurrentRow(int(selected.rend() - last) - 1);
    }
}
