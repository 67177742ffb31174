// The chart window's layout, its set-up and close, the sensor tree panel and
// the period commands.

#include "chartview/ChartView.h"

#include "chartview/ChartViewLogic.h"
#include "common/AreaLetters.h"
#include "common/AxisZoom.h"
#include "common/IniFile.h"
#include "platform/chart/Chart.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/core/Stamp.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/DataLayer.h"
#include "platform/widgets/CheckTree.h"
#include "platform/widgets/ColorSelector.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/Place.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/ToolPanelTab.h"
#include "site/Site.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using velmora::data::ParamType;
using velmora::data::Query;
using velmora::widgets::CheckTree;
using velmora::widgets::SpinEdit;
using velmora::widgets::place;
using velmora::widgets::placeCaptioned;
using velmora::widgets::placeGroup;
using velmora::widgets::placeLabel;
using velmora::widgets::placed;

namespace {

const QString ChartRange = QStringLiteral("ChartRange");


QDateEdit* dateEdit(QWidget* parent, const char* name, int left, int top)
{
    auto* d = place<velmora::widgets::DatePicker>(parent, name, left, top, 150, 21);
    d->setDisplayFormat(QStringLiteral("yyyy년 MM월 dd일"));
    return d;
}

SpinEdit* spinEdit(QWidget* parent, const char* name, double minimum, double maximum, int decimals, int tag,
                   double value, int left, int top, int width)
{
    auto* s = placed(new SpinEdit(minimum, maximum, decimals, 1.0, parent), name, left, top, width, 21);
    s->setTag(tag);
    s->setValue(value);
    return s;
}

} // namespace

TFChartView::TFChartView(velmora::Site& site, QMdiArea* area)
    : ChildForm(area, QStringLiteral("FChartView")), site(site)
{
    buildLayout();
    bindHandlers();
    CurrentSensorCode = QString();
}

TFChartView::~TFChartView() = default;

// --- Layout -----------------------------------------------------------------------------

void TFChartView::buildLayout()
{
    setWindowTitle(QStringLiteral("챠트 보기"));
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("FChartViewClient"));
    // 굴림 where it is installed, else a Hangul font of the same build.
    QFont font;
    font.setFamilies({QStringLiteral("굴림"), QStringLiteral("NanumGothic")});
    font.setPixelSize(12);
    client->setFont(font);
    client->resize(952, 631);

    AdvToolPanelTab1 = new velmora::widgets::ToolPanelTab(client);
    AdvToolPanelTab1->setObjectName(QStringLiteral("AdvToolPanelTab1"));
    AdvToolPanelTab1->setFixedWidth(velmora::widgets::ToolPanelTab::stripWidth +
                                    velmora::widgets::ToolPanelTab::panelWidth);
    AdvToolPanel1 = AdvToolPanelTab1->addPanel(QStringLiteral("센서정보"), 1);
    AdvToolPanel1->setObjectName(QStringLiteral("AdvToolPanel1"));
    AdvToolPanel2 = AdvToolPanelTab1->addPanel(QStringLiteral("챠트 콘트롤"), 2);
    AdvToolPanel2->setObjectName(QStringLiteral("AdvToolPanel2"));
    buildSensorPanel();
    buildControlPanel();

    RzPageControl1 = new QTabWidget(client);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    RzPageControl1->addTab(TabSheet1, QStringLiteral("기간별 챠트"));
    buildChart();

    // The path tool: a page nothing shows.
    TabSheet6 = new QWidget;
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    Button1 = placeCaptioned<QPushButton>(TabSheet6, "Button1", 8, 8, 140, 25, QStringLiteral("경로&센서코드추출"));
    Memo1 = place<QPlainTextEdit>(TabSheet6, "Memo1", 8, 40, 365, 465);
    Memo1->setPlainText(QStringLiteral("Memo1"));
    const int pathPage = RzPageControl1->addTab(TabSheet6, QStringLiteral("TabSheet6"));
    RzPageControl1->setTabVisible(pathPage, false);
    RzPageControl1->setTabEnabled(pathPage, false);

    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AdvToolPanelTab1);
    layout->addWidget(RzPageControl1, 1);
    setWidget(client);

    kbmMemTable1 = new SensorIndexTable(this);
    Sensor_Qry = new Query(this);
    Sensor_Qry->setObjectName(QStringLiteral("Sensor_Qry"));
    Sensor_Qry->setConnection(site.SensorIDConnection);
}

void TFChartView::buildSensorPanel()
{
    using velmora::widgets::CheckState;
    QWidget* panel = AdvToolPanel1;

    RzGroupBox6 = new QGroupBox(QStringLiteral("Sensor Type"), panel);
    RzGroupBox6->setObjectName(QStringLiteral("RzGroupBox6"));
    RzGroupBox6->setFixedHeight(53);
    RzComboBox1 = place<QComboBox>(RzGroupBox6, "RzComboBox1", 22, 23, 155, 21);
    RzComboBox1->setEditable(false);

    RzCheckTree1 = new CheckTree(panel);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    std::vector<CheckTree::Node*> parents;
    for (const chartview::TreeNodeLayout& n : chartview::sensorTreeLayout()) {
        parents.resize(std::size_t(n.level));
        CheckTree::Node* node =
            RzCheckTree1->addNode(n.level ? parents.back() : nullptr, QString::fromUtf8(n.text), n.stateIndex);
        CheckTree::setNodeEnabled(node, n.enabled);
        parents.push_back(node);
    }
    RzCheckTree1->collapseAll();

    Panel1 = new QWidget(panel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(208);
    GroupBox2 = placeGroup(Panel1, "GroupBox2", 4, 2, 200, 118, QStringLiteral("기간설정"));
    Label1 = placeLabel(GroupBox2, "Label1", 12, 25, QStringLiteral("시작"));
    RzDateTimeEdit1 = dateEdit(GroupBox2, "RzDateTimeEdit1", 40, 22);
    Label2 = placeLabel(GroupBox2, "Label2", 12, 53, QStringLiteral("끝"));
    RzDateTimeEdit2 = dateEdit(GroupBox2, "RzDateTimeEdit2", 40, 50);
    RzButton3 = placeCaptioned<QPushButton>(GroupBox2, "RzButton3", 10, 82, 87, 27, QStringLiteral("기간별 보기"));
    RzButton4 = placeCaptioned<QPushButton>(GroupBox2, "RzButton4", 103, 82, 87, 27, QStringLiteral("전체 보기"));
    GroupBox1 = placeGroup(Panel1, "GroupBox1", 4, 124, 200, 80, QStringLiteral("센서정보"));
    Label3 = placeLabel(GroupBox1, "Label3", 10, 26, QStringLiteral("센서번호:"));
    Label4 = place<QLabel>(GroupBox1, "Label4", 75, 24, 118, 17);
    Label5 = placeLabel(GroupBox1, "Label5", 10, 53, QStringLiteral("구분색:"));
    AdvOfficeColorSelector1 = place<velmora::widgets::ColorSelector>(GroupBox1, "AdvOfficeColorSelector1", 75, 48,
                                                                      110, 24);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzGroupBox6);
    layout->addWidget(RzCheckTree1, 1);
    layout->addWidget(Panel1);
}

void TFChartView::buildControlPanel()
{
    QWidget* panel = AdvToolPanel2;

    RzGroupBox2 = placeGroup(panel, "RzGroupBox2", 5, 24, 200, 65, QStringLiteral("Sensor Type"));
    RzComboBox2 = place<QComboBox>(RzGroupBox2, "RzComboBox2", 22, 25, 155, 21);
    RzComboBox2->setEditable(false);

    RzGroupBox3 = placeGroup(panel, "RzGroupBox3", 5, 96, 200, 111, QStringLiteral("Value 축"));
    RzButton1 = placeCaptioned<QPushButton>(RzGroupBox3, "RzButton1", 17, 24, 75, 25, QStringLiteral("축소"));
    RzButton2 = placeCaptioned<QPushButton>(RzGroupBox3, "RzButton2", 104, 24, 75, 25, QStringLiteral("확대"));
    Label9 = placeLabel(RzGroupBox3, "Label9", 12, 55, QStringLiteral("Min"));
    RzSpinEdit3 = spinEdit(RzGroupBox3, "RzSpinEdit3", -10000.0, 10000.0, 1, 1, -25.0, 12, 72, 80);
    Label10 = placeLabel(RzGroupBox3, "Label10", 123, 55, QStringLiteral("Max"));
    RzSpinEdit4 = spinEdit(RzGroupBox3, "RzSpinEdit4", -10000.0, 10000.0, 1, 2, 25.0, 108, 72, 80);

    RzGroupBox4 = placeGroup(panel, "RzGroupBox4", 5, 215, 200, 97, QStringLiteral("Time 축"));
    RzButton5 = placeCaptioned<QPushButton>(RzGroupBox4, "RzButton5", 17, 24, 75, 25, QStringLiteral("축소"));
    RzButton6 = placeCaptioned<QPushButton>(RzGroupBox4, "RzButton6", 104, 24, 75, 25, QStringLiteral("확대"));
    RzSpinEdit5 = spinEdit(RzGroupBox4, "RzSpinEdit5", 0.0, 300000.0, 0, 0, 60.0, 60, 61, 70);
    Label11 = placeLabel(RzGroupBox4, "Label11", 132, 66, QStringLiteral("분"));

    RzGroupBox1 = placeGroup(panel, "RzGroupBox1", 5, 321, 200, 72, QStringLiteral("제한선 콘트롤"));
    Label6 = placeLabel(RzGroupBox1, "Label6", 30, 27, QStringLiteral("±"));
    QFont sign(QStringLiteral("Tahoma"));
    sign.setPixelSize(19);
    Label6->setFont(sign);
    QPalette signColors = Label6->palette();
    signColors.setColor(QPalette::WindowText, velmora::toQColor(7485192));
    Label6->setPalette(signColors);
    Label6->adjustSize();
    RzNumericEdit1 = place<velmora::widgets::NumericEdit>(RzGroupBox1, "RzNumericEdit1", 50, 29, 53, 21);
    RzButton7 = placeCaptioned<QPushButton>(RzGroupBox1, "RzButton7", 111, 28, 75, 25, QStringLiteral("적용"));

    RzGroupBox5 = placeGroup(panel, "RzGroupBox5", 5, 403, 200, 85, QStringLiteral("보기옵션"));
    CheckBox1 = placeCaptioned<QCheckBox>(RzGroupBox5, "CheckBox1", 12, 24, 84, 17, QStringLiteral("Point 보이기"));
    Label7 = placeLabel(RzGroupBox5, "Label7", 12, 51, QStringLiteral("Point 크기"));
    RzNumericEdit2 = place<velmora::widgets::NumericEdit>(RzGroupBox5, "RzNumericEdit2", 69, 46, 34, 21);
    RzButton8 = placeCaptioned<QPushButton>(RzGroupBox5, "RzButton8", 111, 45, 75, 25, QStringLiteral("적용"));

    Button2 = placeCaptioned<QPushButton>(panel, "Button2", 20, 503, 162, 25, QStringLiteral("챠트 프린트"));
    // Saving the presets back to the database is not offered.
    Button3 = placeCaptioned<QPushButton>(panel, "Button3", 22, 576, 162, 25, QStringLiteral("Chart 옵션 저장"));
    Button3->setVisible(false);
}

void TFChartView::buildChart()
{
    using velmora::chart::Corner;
    DBChart1 = new velmora::chart::Chart(TabSheet1);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBChart1);

    velmora::chart::ChartModel& chart = DBChart1->model();
    chart.setTitle(QStringLiteral("기간별"));
    velmora::chart::Axis& time = chart.bottomAxis();
    time.setDateTimeLabels(QStringLiteral("MM-dd hh:mm:ss"), true);
    time.setTitle(QStringLiteral("Time"));
    time.setAutomatic(true);
    velmora::chart::Axis& value = chart.leftAxis();
    value.setAutomatic(false);
    value.setRange(-91.0, -41.0);
    value.setTitle(QStringLiteral("Value"));
    chart.legend().setTitle(QStringLiteral("List"));
    chart.legend().setVisible(true);

    // ChartTool1: value tips under the mouse.
    chart.tips().enabled = true;
    chart.tips().showDelayMs = 300;
    chart.tips().hideDelayMs = 3000;
    ChartTool2 = &chart.addAnnotation(Corner::TopLeft, QStringLiteral("침하"));
    ChartTool2->setActive(false);
    ChartTool3 = &chart.addAnnotation(Corner::BottomLeft, QStringLiteral("융기"));
    ChartTool3->setActive(false);
    ChartTool4 = &chart.addBand(value);
    ChartTool4->setObjectName(QStringLiteral("ChartTool4"));
    ChartTool4->setColor(Qt::red);
    ChartTool4->setTransparency(95);
    ChartTool4->setDraggable(true, true);
    ChartTool4->setStart(2.5);
    ChartTool4->setEnd(-2.5);
}

void TFChartView::bindHandlers()
{
    using velmora::guarded;
    using velmora::runGuarded;
    auto click = [this](QPushButton* b, void (TFChartView::*handler)()) {
        connect(b, &QPushButton::clicked, this, guarded([this, handler](bool) { (this->*handler)(); }));
    };

    // The sensor panel.
    connect(RzComboBox1, &QComboBox::activated, this, guarded([this](int) { RzComboBox1Change(); }));
    connect(RzCheckTree1, &CheckTree::stateChanging, this, [this](QTreeWidgetItem* node, int state, bool& allow) {
        runGuarded([&] { RzCheckTree1StateChanging(node, state, allow); });
    });
    connect(RzCheckTree1, &CheckTree::stateChange, this,
            guarded([this](QTreeWidgetItem* node, int state) { RzCheckTree1StateChange(node, state); }));
    connect(RzCheckTree1, &CheckTree::change, this, guarded([this](QTreeWidgetItem* node) { RzCheckTree1Change(node); }));
    connect(RzCheckTree1, &CheckTree::mouseDown, this,
            guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& pos) { RzCheckTree1MouseDown(pos); }));
    connect(RzCheckTree1, &CheckTree::mouseLeave, this, guarded([this] { RzCheckTree1MouseLeave(); }));
    click(RzButton3, &TFChartView::RzButton3Click);
    click(RzButton4, &TFChartView::RzButton4Click);
    connect(AdvOfficeColorSelector1, &velmora::widgets::ColorSelector::colorPicked, this,
            guarded([this](velmora::WinColor color) { AdvOfficeColorSelector1SelectColor(color); }));
    click(Button1, &TFChartView::Button1Click);

    // The chart control panel.
    connect(RzComboBox2, &QComboBox::activated, this, guarded([this](int) { RzComboBox2Change(); }));
    click(RzButton1, &TFChartView::RzButton1Click);
    click(RzButton2, &TFChartView::RzButton2Click);
    connect(RzSpinEdit3, &SpinEdit::changed, this, guarded([this](SpinEdit* edit) { RzSpinEdit3Change(edit); }));
    connect(RzSpinEdit4, &SpinEdit::changed, this, guarded([this](SpinEdit* edit) { RzSpinEdit3Change(edit); }));
    click(RzButton5, &TFChartView::RzButton5Click);
    click(RzButton6, &TFChartView::RzButton6Click);
    connect(RzSpinEdit5, &SpinEdit::changed, this, guarded([this](SpinEdit*) { RzSpinEdit5Change(); }));
    click(RzButton7, &TFChartView::RzButton7Click);
    click(RzButton8, &TFChartView::RzButton8Click);
    click(Button2, &TFChartView::Button2Click);
    connect(AdvToolPanelTab1, &velmora::widgets::ToolPanelTab::slidOut, this,
            guarded([this](int index, velmora::widgets::ToolPanel* panel) { AdvToolPanelTab1TabSlideOut(index, panel); }));

    // The chart.
    velmora::chart::ChartModel& chart = DBChart1->model();
    connect(&chart, &velmora::chart::ChartModel::scrolled, this, guarded([this] { DBChart1Scroll(); }));
    connect(&chart, &velmora::chart::ChartModel::zoomed, this, guarded([this] { DBChart1Zoom(); }));
    connect(&chart, &velmora::chart::ChartModel::zoomUndone, this, guarded([this] {
        releaseTimeAxis();
        DBChart1Zoom();
    }));
    connect(ChartTool4, &velmora::chart::Band::resized, this, guarded([this] { ChartTool4Resized(); }));
    chart.setLegendTextHook(
        [this](const velmora::chart::Series&, const QString& text) { return DBChart1GetLegendText(text); });
    chart.setFailureHandler([this](std::exception_ptr failure) { reportLegendFailure(failure); });
    connect(&chart, &velmora::chart::ChartModel::legendDrawn, this, [this](bool failed) {
        if (!failed)
            legendFailureShown = false;
    });
}

void TFChartView::resizeEvent(QResizeEvent* event)
{
    ChildForm::resizeEvent(event);
    velmora::runGuarded([this] { FormResize(); });
}

// --- Helpers ------------------------------------------------------------------------------

bool TFChartView::connected() const
{
    return site.DBConnection->connected();
}

Query* TFChartView::areaQuery(int areaIndex) const
{
    return findChild<Query*>(chartview::areaQueryName(velmora::AreaLetters[std::size_t(areaIndex)]),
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
            openAreaQueries();
            if (kbmMemTable1->active())
                kbmMemTable1->close();
            kbmMemTable1->emptyTable();
            kbmMemTable1->open();
            BuildSensorIndex();
            CreateSeries();
            {
                velmora::IniFile ini;
                applySavedChartRange(ini);
            }
            fillTypeLists();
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

    RzDateTimeEdit1->setDateTime(now.addDays(-7));
    RzDateTimeEdit2->setDateTime(now);

    RzNumericEdit1->setValue(site.Limit);
    ChartTool4->setStart(site.Limit);
    ChartTool4->setEnd(-site.Limit);

    RzSpinEdit3Change(RzSpinEdit3);
    RzSpinEdit3Change(RzSpinEdit4);
    RzSpinEdit5Change();
}

void TFChartView::openAreaQueries()
{
    velmora::WaitCursor hourglass;  // the readings of three areas
    for (int i = 0; i < 3; ++i) {
        const QString letter = velmora::AreaLetters[std::size_t(i)];
        auto* q = new Query(this);
        q->setObjectName(chartview::areaQueryName(letter));
        q->close();
        q->setConnection(site.DBConnection);
        q->setSql(chartview::areaQuerySql(letter));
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
        RzSpinEdit3->setValue(ini.readFloat(ChartRange, QStringLiteral("VMin"), value.minimum()));
        RzSpinEdit4->setValue(ini.readFloat(ChartRange, QStringLiteral("VMax"), layoutMaximum));
        RzSpinEdit5->setValue(ini.readInteger(ChartRange, QStringLiteral("MTime"), chartview::defaultMTime));
    } else {
        ini.writeFloat(ChartRange, QStringLiteral("VMax"), chartview::defaultVMax);
        ini.writeFloat(ChartRange, QStringLiteral("VMin"), chartview::defaultVMin);
        ini.writeInteger(ChartRange, QStringLiteral("MTime"), chartview::defaultMTime);
        RzSpinEdit3->setValue(chartview::defaultVMin);
        RzSpinEdit4->setValue(chartview::defaultVMax);
        RzSpinEdit5->setValue(chartview::defaultMTime);
    }
}

void TFChartView::fillTypeLists()
{
    Sensor_Qry->close();
    Sensor_Qry->setConnection(site.SensorIDConnection);
    Sensor_Qry->setSql(chartview::sensorTypeListSql());
    Sensor_Qry->open();
    for (Sensor_Qry->first(); !Sensor_Qry->eof(); Sensor_Qry->next()) {
        const QString type = Sensor_Qry->asString(QStringLiteral("Type"));
        RzComboBox1->addItem(type);
        RzComboBox2->addItem(type);
    }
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
        ini.writeInteger(ChartRange, QStringLiteral("MTime"),
                         std::int32_t(velmora::roundHalfEven(RzSpinEdit5->value())));
    }
    kbmMemTable1->close();
    for (int i = 0; i < 3; ++i) {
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
    const chartview::Period period = chartview::periodBounds(RzDateTimeEdit1->dateTime(), RzDateTimeEdit2->dateTime());
    requeryAreas(&period);
}

void TFChartView::RzButton4Click()
{
    if (!connected())
        return;
    requeryAreas(nullptr);
}

void TFChartView::requeryAreas(const chartview::Period* period)
{
    velmora::WaitCursor hourglass;
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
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
            if (j + 1 < fields.size() && chartview::typeWithoutSeries(velmora::sensorTypeOf(fields[j + 1])))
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
        q->requery(period ? chartview::areaPeriodSql(letter) : chartview::areaQuerySql(letter));
        if (period) {
            q->setParam(QStringLiteral("STDate"), ParamType::DateTime, period->start);
            q->setParam(QStringLiteral("EDDate"), ParamType::DateTime, period->end);
        }
        q->open();
    }
}

// --- The sensor tree and the sensor codes -----------------------------------------------

void TFChartView::LoadAreaNames()
{
    const std::vector<velmora::AreaName> areas = site.areaNames();
    int root = 0;
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        if (node->parent())
            continue;
        // A letter the table lacks leaves the root's caption as it is.
        const QString letter = chartview::rootAreaLetter(root++);
        const auto area = std::find_if(areas.begin(), areas.end(),
                                       [&letter](const velmora::AreaName& a) { return a.id == letter; });
        if (area != areas.end())
            node->setText(0, area->name);
    }
}

bool TFChartView::SensorCodeFromPath(const QString& path)
{
    const chartview::SensorPath parts = chartview::splitSensorPath(path);
    if (chartview::isExcludedSensorType(parts.type)) {
        CurrentSensorCode.clear();
        return false;
    }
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
    const QString lookupName = chartview::sensorLookupName(parts.sensor, type);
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
        velmora::SensorCode::encode(area, type, position, sensor, chartview::channelDigit(parts.sensor, type));
    return true;
}

void TFChartView::BuildSensorIndex()
{
    velmora::WaitCursor hourglass;
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        if (CheckTree::hasChildren(node) || !SensorCodeFromPath(RzCheckTree1->path(node)))
            continue;
        for (const QString& code : chartview::indexRowCodes(CurrentSensorCode)) {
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
        if (SensorCodeFromPath(path))
            Memo1->appendPlainText(path + QLatin1Char(':') + CurrentSensorCode);
    }
}

void TFChartView::RzCheckTree1Change(Node* node)
{
    if (!node || !site.AdvOfficeStatusBar1)
        return;
    const QString text = node->text(0);
    site.AdvOfficeStatusBar1->setPanelText(
        2, chartview::nodePanel2Text(text, CheckTree::siblingIndex(node), CheckTree::level(node)));
    site.AdvOfficeStatusBar1->setPanelText(3, chartview::nodePanel3Text(text, RzCheckTree1->absoluteIndex(node)));
}

void TFChartView::RzCheckTree1MouseLeave()
{
    AdvToolPanel1->setFocus();
}

void TFChartView::RzCheckTree1StateChanging(Node* node, int, bool& allowChange)
{
    if (CheckTree::stateIndex(node) == velmora::widgets::NoCheckBox)
        allowChange = false;
}

void TFChartView::RzComboBox1Change()
{
    RzComboBox2->setCurrentIndex(RzComboBox1->currentIndex());
    RzComboBox2Change();
    for (int n = 0; n < RzCheckTree1->nodeCount(); ++n) {
        CheckTree::Node* node = RzCheckTree1->node(n);
        if (CheckTree::isNodeEnabled(node) && CheckTree::stateIndex(node) != velmora::widgets::NoCheckBox) {
            RzCheckTree1->setStateIndex(node, velmora::widgets::Unchecked);
            RzCheckTree1StateChange(node, velmora::widgets::Unchecked);
        }
    }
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
