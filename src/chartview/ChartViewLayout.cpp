// The chart window's construction: the tool panel's two panels (the sensor
// tree with its period and sensor boxes, the chart controls), the chart with
// its tips, annotations and alarm band, the hidden path tool page, and the
// wiring of every handler. The handlers are in ChartView.cpp,
// ChartViewSeries.cpp and ChartViewControls.cpp.

#include "chartview/ChartView.h"

#include "chartview/ChartViewLogic.h"
#include "common/LimitBand.h"
#include "platform/chart/Chart.h"
#include "platform/core/Guarded.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/CheckTree.h"
#include "platform/widgets/ColorSelector.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/Place.h"
#include "platform/widgets/SpinEdit.h"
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
#include <QTabWidget>
#include <QVBoxLayout>

using velmora::data::Query;
using velmora::widgets::CheckTree;
using velmora::widgets::SpinEdit;
using velmora::widgets::place;
using velmora::widgets::placeCaptioned;
using velmora::widgets::placeGroup;
using velmora::widgets::placeLabel;
using velmora::widgets::placed;

namespace {

// Both period edits come from here: a date picker 150 by 21 pixels placed at the given point
// inside the period box, showing the date in a year, month and day format.
QDateEdit* dateEdit(QWidget* parent, const char* name, int left, int top)
{
    auto* d = place<velmora::widgets::DatePicker>(parent, name, left, top, 150, 21);
    d->setDisplayFormat(QStringLiteral("yyyy년 MM월 dd일"));
    return d;
}

// Builds a spin edit with a step of 1.0. The tag is how the shared value-edit handler tells the
// minimum edit (1) from the maximum edit (2). The starting value is set before bindHandlers runs,
// so it reaches no handler of the window.
SpinEdit* spinEdit(QWidget* parent, const char* name, double minimum, double maximum, int decimals, int tag,
                   double value, int left, int top, int width)
{
    auto* s = placed(new SpinEdit(minimum, maximum, decimals, 1.0, parent), name, left, top, width, 21);
    s->setTag(tag);
    s->setValue(value);
    return s;
}

// Binds a button's click to a handler of the window, guarded.
auto clicker(TFChartView* window)
{
    // The returned lambda connects a button's clicked signal to a window member and drops the
    // signal's checked flag. It is guarded like every other handler bound in this file.
    return [window](QPushButton* b, void (TFChartView::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, window,
                         velmora::guarded([window, handler](bool) { (window->*handler)(); }));
    };
}

} // namespace

// The layout must be built before the handlers are bound, because each connect in bindHandlers
// dereferences widget pointers that buildLayout fills in.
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
    QWidget* client = velmora::widgets::clientArea("FChartViewClient");
    // This is only the starting size of the client area. The horizontal layout set up below
    // decides how it is shared from then on.
    client->resize(952, 631);

    AdvToolPanelTab1 = new velmora::widgets::ToolPanelTab(client);
    AdvToolPanelTab1->setObjectName(QStringLiteral("AdvToolPanelTab1"));
    // The tool panel column is fixed at the tab strip plus one panel's width, so any extra window
    // width goes to the chart pages.
    AdvToolPanelTab1->setFixedWidth(velmora::widgets::ToolPanelTab::stripWidth +
                                    velmora::widgets::ToolPanelTab::panelWidth);
    // The panel tags matter. AdvToolPanelTab1TabSlideOut refits the tree only for the panel tagged
    // 1.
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
    // addTab returns the index of the path page, which is then both hidden and disabled. Neither
    // the tab bar nor tab switching will bring it up, even though Button1 and Memo1 are built and
    // wired.
    const int pathPage = RzPageControl1->addTab(TabSheet6, QStringLiteral("TabSheet6"));
    RzPageControl1->setTabVisible(pathPage, false);
    RzPageControl1->setTabEnabled(pathPage, false);

    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AdvToolPanelTab1);
    // A stretch of 1 gives the page control all the width the fixed tool panel column leaves over.
    layout->addWidget(RzPageControl1, 1);
    setWidget(client);

    // Both objects are parented to the window, so they are deleted with it. Sensor_Qry uses the
    // site's sensor ID connection, and its current row supplies the type presets and the type ID
    // that RzButton8Click matches against.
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
    // The type box and Panel1 have fixed heights, so the tree, added below with a stretch of 1,
    // takes whatever height the panel has left. FormResize relies on this.
    RzGroupBox6->setFixedHeight(53);
    RzComboBox1 = place<QComboBox>(RzGroupBox6, "RzComboBox1", 22, 23, 155, 21);
    RzComboBox1->setEditable(false);

    RzCheckTree1 = new CheckTree(panel);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    // parents keeps the chain of open ancestors: index k holds the last node placed at level k.
    // Resizing it to a node's level drops the deeper entries. For example, after an area (0), a
    // position (1) and a type (2), a new position at level 1 cuts the chain back to the area and
    // hangs under it. The layout list must therefore give every node after its parent.
    std::vector<CheckTree::Node*> parents;
    for (const velmora::chartview::TreeNodeLayout& n : velmora::chartview::sensorTreeLayout()) {
        parents.resize(std::size_t(n.level));
        CheckTree::Node* node =
            RzCheckTree1->addNode(n.level ? parents.back() : nullptr, QString::fromUtf8(n.text), n.stateIndex);
        CheckTree::setNodeEnabled(node, n.enabled);
        parents.push_back(node);
    }
    // The tree opens with every node collapsed, so only the top-level nodes are shown.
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

    // The control panel has no layout of its own; its boxes sit at fixed coordinates, one below
    // the other.
    RzGroupBox2 = placeGroup(panel, "RzGroupBox2", 5, 24, 200, 65, QStringLiteral("Sensor Type"));
    RzComboBox2 = place<QComboBox>(RzGroupBox2, "RzComboBox2", 22, 25, 155, 21);
    RzComboBox2->setEditable(false);

    RzGroupBox3 = placeGroup(panel, "RzGroupBox3", 5, 96, 200, 111, QStringLiteral("Value 축"));
    RzButton1 = placeCaptioned<QPushButton>(RzGroupBox3, "RzButton1", 17, 24, 75, 25, QStringLiteral("축소"));
    RzButton2 = placeCaptioned<QPushButton>(RzGroupBox3, "RzButton2", 104, 24, 75, 25, QStringLiteral("확대"));
    Label9 = placeLabel(RzGroupBox3, "Label9", 12, 55, QStringLiteral("Min"));
    // The minimum edit (tag 1) and the maximum edit (tag 2) share one change handler, which clamps
    // each against the other, within ±10000 with one decimal place.
    RzSpinEdit3 = spinEdit(RzGroupBox3, "RzSpinEdit3", -10000.0, 10000.0, 1, 1, -25.0, 12, 72, 80);
    Label10 = placeLabel(RzGroupBox3, "Label10", 123, 55, QStringLiteral("Max"));
    RzSpinEdit4 = spinEdit(RzGroupBox3, "RzSpinEdit4", -10000.0, 10000.0, 1, 2, 25.0, 108, 72, 80);

    RzGroupBox4 = placeGroup(panel, "RzGroupBox4", 5, 215, 200, 97, QStringLiteral("Time 축"));
    RzButton5 = placeCaptioned<QPushButton>(RzGroupBox4, "RzButton5", 17, 24, 75, 25, QStringLiteral("축소"));
    RzButton6 = placeCaptioned<QPushButton>(RzGroupBox4, "RzButton6", 104, 24, 75, 25, QStringLiteral("확대"));
    // The span edit counts whole minutes, from 0 up to 300000, and starts at 60. Its tag of 0
    // keeps it outside the value-edit handler's two branches.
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
    // The time axis labels its ticks as dates and times. It starts automatic, following the data,
    // until a zoom button or a typed span fixes it through fixTimeAxis.
    time.setDateTimeLabels(QStringLiteral("MM-dd hh:mm:ss"), true);
    time.setTitle(QStringLiteral("Time"));
    time.setAutomatic(true);
    velmora::chart::Axis& value = chart.leftAxis();
    // The value axis is fixed from the start, so only the zoom buttons, the two edits, a type
    // preset or the mouse move it.
    value.setAutomatic(false);
    value.setRange(-91.0, -41.0);
    value.setTitle(QStringLiteral("Value"));
    chart.legend().setTitle(QStringLiteral("List"));
    chart.legend().setVisible(true);

    // ChartTool1: value tips under the mouse.
    chart.tips().enabled = true;
    chart.tips().showDelayMs = 300;
    chart.tips().hideDelayMs = 3000;
    // Both annotations are created inactive. The window keeps pointers to them, but this file
    // never turns them on.
    ChartTool2 = &chart.addAnnotation(Corner::TopLeft, QStringLiteral("침하"));
    ChartTool2->setActive(false);
    ChartTool3 = &chart.addAnnotation(Corner::BottomLeft, QStringLiteral("융기"));
    ChartTool3->setActive(false);
    // The alarm band sits on the value axis and can be dragged. A drag ends in the resized signal,
    // and ChartTool4Resized turns that into the shared limit and saves it.
    ChartTool4 = &chart.addBand(value);
    ChartTool4->setObjectName(QStringLiteral("ChartTool4"));
    ChartTool4->setColor(Qt::red);
    ChartTool4->setTransparency(95);
    ChartTool4->setDraggable(true, true);
    // The band starts at a limit of 2.5 until RzButton7Click or a type preset applies another.
    velmora::setLimitBand(*ChartTool4, 2.5);
}

// --- Wiring -----------------------------------------------------------------------------

void TFChartView::bindHandlers()
{
    bindSensorPanel();
    bindControlPanel();
    bindChart();
}

void TFChartView::bindSensorPanel()
{
    using velmora::guarded;
    using velmora::runGuarded;
    const auto click = clicker(this);

    // Only activated is connected, so only a choice made by the user runs the handler; setting the
    // combo from code does not.
    connect(RzComboBox1, &QComboBox::activated, this, guarded([this](int) { RzComboBox1Change(); }));
    // The handler gets the allow flag by reference and can clear it to veto the check change.
    // runGuarded is called inside a plain lambda, so the reference reaches the handler intact.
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
}

void TFChartView::bindControlPanel()
{
    using velmora::guarded;
    const auto click = clicker(this);

    connect(RzComboBox2, &QComboBox::activated, this, guarded([this](int) { RzComboBox2Change(); }));
    click(RzButton1, &TFChartView::RzButton1Click);
    click(RzButton2, &TFChartView::RzButton2Click);
    // Both value edits are routed to RzSpinEdit3Change, which branches on the sender's tag.
    connect(RzSpinEdit3, &SpinEdit::changed, this, guarded([this](SpinEdit* edit) { RzSpinEdit3Change(edit); }));
    connect(RzSpinEdit4, &SpinEdit::changed, this, guarded([this](SpinEdit* edit) { RzSpinEdit3Change(edit); }));
    click(RzButton5, &TFChartView::RzButton5Click);
    click(RzButton6, &TFChartView::RzButton6Click);
    // The span handler reads RzSpinEdit5 directly, so the sender passed with the signal is
    // ignored.
    connect(RzSpinEdit5, &SpinEdit::changed, this, guarded([this](SpinEdit*) { RzSpinEdit5Change(); }));
    click(RzButton7, &TFChartView::RzButton7Click);
    click(RzButton8, &TFChartView::RzButton8Click);
    click(Button2, &TFChartView::Button2Click);
    connect(AdvToolPanelTab1, &velmora::widgets::ToolPanelTab::slidOut, this,
            guarded([this](int index, velmora::widgets::ToolPanel* panel) { AdvToolPanelTab1TabSlideOut(index, panel); }));
}

void TFChartView::bindChart()
{
    using velmora::guarded;

    velmora::chart::ChartModel& chart = DBChart1->model();
    connect(&chart, &velmora::chart::ChartModel::scrolled, this, guarded([this] { DBChart1Scroll(); }));
    connect(&chart, &velmora::chart::ChartModel::zoomed, this, guarded([this] { DBChart1Zoom(); }));
    // After an undone zoom, the time axis is made automatic and redrawn first, so its range is the
    // data's. DBChart1Zoom then sees the axis as automatic and writes the span without fixing it
    // again.
    connect(&chart, &velmora::chart::ChartModel::zoomUndone, this, guarded([this] {
        releaseTimeAxis();
        DBChart1Zoom();
    }));
    connect(ChartTool4, &velmora::chart::Band::resized, this, guarded([this] { ChartTool4Resized(); }));
    // Each legend entry's text is passed through DBChart1GetLegendText; the series argument is not
    // used.
    chart.setLegendTextHook(
        [this](const velmora::chart::Series&, const QString& text) { return DBChart1GetLegendText(text); });
    // A failure in the legend hook is handed to reportLegendFailure. That function and the success
    // branch below share legendFailureShown.
    chart.setFailureHandler([this](std::exception_ptr failure) { reportLegendFailure(failure); });
    connect(&chart, &velmora::chart::ChartModel::legendDrawn, this, [this](bool failed) {
        // A legend drawn without failure clears the flag, so a later failure will be reported
        // again rather than once per window.
        if (!failed)
            legendFailureShown = false;
    });
}

void TFChartView::resizeEvent(QResizeEvent* event)
{
    ChildForm::resizeEvent(event);
    // The base class handles the resize first, so FormResize activates the sensor panel's layout
    // at the new size. It runs guarded, like the handlers bound above.
    velmora::runGuarded([this] { FormResize(); });
}
