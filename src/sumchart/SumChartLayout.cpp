// The displacement window's construction: the tool panel (its target group,
// its edits and buttons), the chart with its axes and limit bands, the result
// grid, the non-visual components and the wiring of the handlers.
// The handlers are in SumChart.cpp and SumChartControls.cpp.

#include "sumchart/SumChart.h"

#include "common/DateText.h"
#include "platform/chart/Chart.h"
#include "platform/core/Guarded.h"
#include "platform/core/WinColor.h"
#include "platform/data/Query.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/GroupBar.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/Place.h"
#include "platform/widgets/SpinEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

using velmora::chart::Axis;
using velmora::chart::Band;
using velmora::data::Query;
using velmora::widgets::NumericEdit;
using velmora::widgets::SpinEdit;

namespace {

using velmora::widgets::place;
using velmora::widgets::placeCaptioned;
using velmora::widgets::placeGroup;
using velmora::widgets::placeLabel;
using velmora::widgets::placed;

// The depth and displacement spin edits: one decimal, step 0.5, page step 1.
SpinEdit* spinEdit(QWidget* parent, const char* name, int left, int top, double minimum, double maximum, double value)
{
    // The value is set after the constructor has set the range and steps. For example, the depth
    // minimum edit gets the range -100..-2 and starts at -70; the page step of 1.0 is twice the
    // 0.5 single step.
    auto* s = placed(new SpinEdit(minimum, maximum, 1, 0.5, parent), name, left, top, 72, 22);
    s->setPageStep(1.0);
    s->setValue(value);
    return s;
}

// The base-date list drops down under its box, as a list box does, rather
// than as a pop-up sized to its widest entry (which would measure every
// entry of five years of readings at each opening).
class DropDownListStyle : public QProxyStyle {
public:
    // Only SH_ComboBox_Popup is answered here, with 0, which makes the combo box open its list
    // under the box instead of as a pop-up over it. Every other hint, and the same hint for any
    // other widget using this style, goes to the base style unchanged.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

// DepthInterval and DepthCount come from the first hole definition, so holes() must never be
// empty. BaseX and BaseY start as 70 zeros; readBaseReadings only grows them when a hole has more
// pairs. bindHandlers runs after buildLayout because every widget, band and selection model it
// connects to is created there.
TFSumChartView::TFSumChartView(velmora::Site& site, QMdiArea* area)
    : ChildForm(area, QStringLiteral("FSumChartView")),
      DepthInterval(velmora::sumchart::holes().front().depthInterval),
      DepthCount(velmora::sumchart::holes().front().depthCount),
      BaseX(70, 0.0),
      BaseY(70, 0.0),
      site(site)
{
    buildLayout();
    bindHandlers();
}

TFSumChartView::~TFSumChartView()
{
    // The grid reads the table in place: it lets go first.
    DBGridEh2->setResult(nullptr);
}

// The order is fixed. The tool panel and both panes create every widget the layouts take.
// setWidget receives the finished client. buildComponents runs last because it hands Chart1, made
// by buildChartPane, to the previewer.
void TFSumChartView::buildLayout()
{
    setWindowTitle(QStringLiteral("지중경사계 변위 챠트"));
    QWidget* client = velmora::widgets::clientArea("FSumChartViewClient");

    buildToolPanel(client);

    RzSplitter1 = new QSplitter(Qt::Horizontal, client);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    // With opaque resizing the panes redraw while the handle is dragged. Because children cannot
    // collapse, neither the chart nor the grid can be dragged down to zero width.
    RzSplitter1->setOpaqueResize(true);
    RzSplitter1->setChildrenCollapsible(false);

    QWidget* chartPane = buildChartPane();
    QWidget* gridPane = buildGridPane();
    RzSplitter1->addWidget(chartPane);
    RzSplitter1->addWidget(gridPane);
    // Growth of the window is shared 44:56 between chart and grid. The start sizes 364 and 419
    // (783 in all) give the chart about 46%, close to that share.
    RzSplitter1->setStretchFactor(0, 44);
    RzSplitter1->setStretchFactor(1, 56);
    RzSplitter1->setSizes({364, 419});

    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzGroupBar1);
    // Only the splitter has a stretch factor, so the group bar keeps its fixed 209-pixel width
    // when the window grows.
    layout->addWidget(RzSplitter1, 1);
    setWidget(client);
    buildComponents();
}

// The group bar on the left: the target group and the chart control group.
void TFSumChartView::buildToolPanel(QWidget* client)
{
    RzGroupBar1 = new velmora::widgets::GroupBar(client);
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    // The groups' contents are 187 pixels wide at left 6, ending at 193, which leaves room inside
    // the fixed 209.
    RzGroupBar1->setFixedWidth(209);
    // The group heights of 318 and 312 fit their lowest buttons. Button6 ends at 280 + 30 = 310,
    // and Button5 and Button7 end at 276 + 30 = 306.
    RzGroup1 = buildTargetGroup(RzGroupBar1->addGroup(QStringLiteral("RzGroup1"), QStringLiteral("대상 선택"), 318));
    RzGroup2 = buildChartControlGroup(
        RzGroupBar1->addGroup(QStringLiteral("RzGroup2"), QStringLiteral("챠트 콘트롤"), 312));
}

QWidget* TFSumChartView::buildTargetGroup(QWidget* panel)
{
    const int w = 187;
    Label12 = placeLabel(panel, "Label12", 6, 6, w, 16, QStringLiteral("지중경사계:"));
    ComboBox2 = place<QComboBox>(panel, "ComboBox2", 6, 22, w, 22);
    // There is one entry per hole definition, in holes() order. Index 0 matches the hole whose
    // depth settings the constructor took.
    for (const velmora::sumchart::HoleDefinition& hole : velmora::sumchart::holes())
        ComboBox2->addItem(hole.caption);
    ComboBox2->setCurrentIndex(0);
    Label4 = placeLabel(panel, "Label4", 6, 50, w, 16, QStringLiteral("시작날짜:"));
    DateTimePicker1 = place<velmora::widgets::DatePicker>(panel, "DateTimePicker1", 6, 66, w, 22);
    Label5 = placeLabel(panel, "Label5", 6, 94, w, 16, QStringLiteral("끝날짜:"));
    DateTimePicker2 = place<velmora::widgets::DatePicker>(panel, "DateTimePicker2", 6, 110, w, 22);
    Label10 = placeLabel(panel, "Label10", 6, 138, w, 16, QStringLiteral("기준날짜:"));
    ComboBox1 = place<QComboBox>(panel, "ComboBox1", 6, 154, w, 22);
    // The box is not editable, so its text is always one of BaseDates' entries, rendered by
    // ReadingTimeList::text.
    ComboBox1->setEditable(false);
    BaseDates = new velmora::sumchart::ReadingTimeList(this);
    BaseDates->setObjectName(QStringLiteral("BaseDates"));
    ComboBox1->setModel(BaseDates);
    // Five years of readings are 262,800 entries: no sizing by content, and
    // a list view that lays out only what it shows.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMaxVisibleItems(20);
    auto* list = new QListView(ComboBox1);
    list->setUniformItemSizes(true);
    ComboBox1->setView(list);
    // The style is parented to the combo box so it is deleted with it, because setStyle does not
    // take ownership of the style.
    auto* style = new DropDownListStyle;
    style->setParent(ComboBox1);
    ComboBox1->setStyle(style);

    RzGroupBox1 = placeGroup(panel, "RzGroupBox1", 6, 182, w, 44, QStringLiteral("데이터 보기 구분"));
    RzRadioButton6 = placeCaptioned<QRadioButton>(RzGroupBox1, "RzRadioButton6", 10, 20, 80, 18, QStringLiteral("단순변위"));
    RzRadioButton7 = placeCaptioned<QRadioButton>(RzGroupBox1, "RzRadioButton7", 96, 20, 80, 18, QStringLiteral("누적변위"));
    // This is checked before bindHandlers connects toggled, so building the window does not run
    // Button6Click.
    RzRadioButton6->setChecked(true);

    RzGroupBox2 = placeGroup(panel, "RzGroupBox2", 6, 230, w, 44, QStringLiteral("선택 축"));
    RzRadioButton4 = placeCaptioned<QRadioButton>(RzGroupBox2, "RzRadioButton4", 10, 20, 44, 18, QStringLiteral("X"));
    RzRadioButton5 = placeCaptioned<QRadioButton>(RzGroupBox2, "RzRadioButton5", 64, 20, 44, 18, QStringLiteral("Y"));
    RzRadioButton9 = placeCaptioned<QRadioButton>(RzGroupBox2, "RzRadioButton9", 118, 20, 56, 18, QStringLiteral("X,Y"));
    // Tags 0, 1 and 2 are the cases axisMode distinguishes: X alone over 0..100, Y alone over
    // 0..100, and X and Y side by side over 0..47 and 53..100.
    RzRadioButton4->setProperty("Tag", 0);
    RzRadioButton5->setProperty("Tag", 1);
    RzRadioButton9->setProperty("Tag", 2);
    // This is checked before the handlers exist, so no RzRadioButton4Click runs during
    // construction.
    RzRadioButton4->setChecked(true);

    Button6 = placeCaptioned<QPushButton>(panel, "Button6", 6, 280, w, 30, QStringLiteral("데이터 보기"));
    return panel;
}

QWidget* TFSumChartView::buildChartControlGroup(QWidget* panel)
{
    const int w = 187;
    RzGroupBox3 = placeGroup(panel, "RzGroupBox3", 6, 6, w, 78, QStringLiteral("심도축"));
    placeLabel(RzGroupBox3, "Label1", 8, 22, 44, 16, QStringLiteral("최대값"));
    // The depth maximum ranges over -99..0 and the minimum over -100..-2. AdvSpinEdit1Change sets
    // the axis from both values, so until one of them changes, the axis keeps the -71..0 that
    // buildAxes gave it, not the edits' 0 and -70.
    AdvSpinEdit1 = spinEdit(RzGroupBox3, "AdvSpinEdit1", 52, 19, -99, 0, 0);
    placeLabel(RzGroupBox3, "Label2", 8, 50, 44, 16, QStringLiteral("최소값"));
    AdvSpinEdit2 = spinEdit(RzGroupBox3, "AdvSpinEdit2", 52, 47, -100, -2, -70);
    // Button1Click zooms the depth axis out and Button2Click zooms it in. Their captions follow
    // that order.
    Button1 = placeCaptioned<QPushButton>(RzGroupBox3, "Button1", 130, 19, 50, 22, QStringLiteral("축소"));
    Button2 = placeCaptioned<QPushButton>(RzGroupBox3, "Button2", 130, 47, 50, 22, QStringLiteral("확대"));

    RzGroupBox4 = placeGroup(panel, "RzGroupBox4", 6, 88, w, 102, QStringLiteral("변위축"));
    RzRadioButton1 = placeCaptioned<QRadioButton>(RzGroupBox4, "RzRadioButton1", 10, 20, 44, 18, QStringLiteral("X"));
    RzRadioButton2 = placeCaptioned<QRadioButton>(RzGroupBox4, "RzRadioButton2", 64, 20, 44, 18, QStringLiteral("Y"));
    // displacementAxis returns CustomAxis0 while this button is checked and CustomAxis1 while
    // RzRadioButton2 is. With neither checked, the displacement edits and zoom buttons do nothing.
    RzRadioButton1->setChecked(true);
    placeLabel(RzGroupBox4, "Label3", 8, 46, 44, 16, QStringLiteral("최대값"));
    // The maximum's range, -1900..2000, sits 100 above the minimum's, -2000..1900. The start
    // values of 50 and -50 match the -50..50 that buildAxes gives both displacement axes.
    AdvSpinEdit3 = spinEdit(RzGroupBox4, "AdvSpinEdit3", 52, 43, -1900, 2000, 50);
    placeLabel(RzGroupBox4, "Label6", 8, 74, 44, 16, QStringLiteral("최소값"));
    AdvSpinEdit4 = spinEdit(RzGroupBox4, "AdvSpinEdit4", 52, 71, -2000, 1900, -50);
    Button3 = placeCaptioned<QPushButton>(RzGroupBox4, "Button3", 130, 43, 50, 22, QStringLiteral("축소"));
    Button4 = placeCaptioned<QPushButton>(RzGroupBox4, "Button4", 130, 71, 50, 22, QStringLiteral("확대"));

    RzGroupBox5 = placeGroup(panel, "RzGroupBox5", 6, 194, w, 76, QStringLiteral("제한선 콘트롤"));
    placeLabel(RzGroupBox5, "Label7", 8, 23, 30, 16, QStringLiteral("X:±"));
    // RzButton7Click reads these two edits into site.VLimitX and site.VLimitY. A dragged band
    // writes its limit back through takeDraggedLimit.
    RzNumericEdit1 = place<NumericEdit>(RzGroupBox5, "RzNumericEdit1", 40, 20, 80, 22);
    placeLabel(RzGroupBox5, "Label8", 8, 49, 30, 16, QStringLiteral("Y:±"));
    RzNumericEdit2 = place<NumericEdit>(RzGroupBox5, "RzNumericEdit2", 40, 46, 80, 22);
    RzButton7 = placeCaptioned<QPushButton>(RzGroupBox5, "RzButton7", 130, 20, 50, 48, QStringLiteral("적용"));

    Button5 = placeCaptioned<QPushButton>(panel, "Button5", 6, 276, 90, 30, QStringLiteral("챠트 프린트"));
    Button7 = placeCaptioned<QPushButton>(panel, "Button7", 103, 276, 90, 30, QStringLiteral("챠트 출력"));
    // Button5Click opens the preview only for tag 1. Any other tag, here Button7's 2, opens the
    // chart's export dialog titled with the button's text.
    Button5->setProperty("Tag", 1);
    Button7->setProperty("Tag", 2);
    return panel;
}

// The chart above its note on the limits.
QWidget* TFSumChartView::buildChartPane()
{
    auto* chartPane = new QWidget;
    chartPane->setObjectName(QStringLiteral("Panel1"));
    buildChart();
    Label23 = new QLabel;
    Label23->setObjectName(QStringLiteral("Label23"));
    Label23->setWordWrap(true);
    Label23->setText(QStringLiteral("※ 챠트에서의 제한 값은 누적 변위 제한 값이며 단순 변위 제한 값은 센서 정보에서\n"
                                    "    각 센서 별로 설정하시기 바랍니다.\n"
                                    "※ 옵션에서 SMS 전송 설정에 따릅니다."));
    // The note is drawn in red by overriding only the WindowText colour of the label's own
    // palette.
    QPalette red = Label23->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label23->setPalette(red);
    Label23->setContentsMargins(4, 2, 4, 4);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(Chart1, 1);
    chartLayout->addWidget(Label23);
    return chartPane;
}

void TFSumChartView::buildChart()
{
    // Chart1 must exist before buildAxes and buildBands, which both work on its model.
    Chart1 = new velmora::chart::Chart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // Narrower, the two displacement axes of mode X,Y could not show three
    // labels each (up to ±200 mm).
    Chart1->setMinimumWidth(340);
    velmora::chart::ChartModel& m = Chart1->model();
    m.setBackground(velmora::toQColor(16119543));
    m.setTitle(QStringLiteral("변위 그래프"));
    QFont title(QStringLiteral("굴림"));
    title.setPixelSize(16);
    title.setBold(true);
    m.setTitleFont(title);
    m.legend().setFloating(15, 8);
    m.legend().setTransparency(50);
    m.legend().setSymbolWidth(25);

    // Axes come before bands because addBand attaches each band to CustomAxis0 or CustomAxis1,
    // which buildAxes creates.
    buildAxes();
    buildBands();
    // Tips appear after 300 ms over a point and hide after 3000 ms.
    m.tips().enabled = true;
    m.tips().showDelayMs = 300;
    m.tips().hideDelayMs = 3000;
}

// The depth axis (the left one) and the two displacement axes.
void TFSumChartView::buildAxes()
{
    velmora::chart::ChartModel& m = Chart1->model();
    Axis& depth = m.leftAxis();
    depth.setTitle(QStringLiteral("심도(m)"));
    // The range is fixed, not automatic, so loaded data never rescales the depth axis. Only the
    // spin edits and zoom buttons move it.
    depth.setAutomatic(false);
    depth.setRange(-71, 0);
    // The 0.5 minimum increment matches the spin edits' single step.
    depth.setMinimumIncrement(0.5);
    depth.setMinorTickCount(1);
    // Displacements are drawn against the two custom axes, so the bottom axis is hidden.
    m.bottomAxis().setVisible(false);

    CustomAxis0 = &m.addCustomAxis();
    CustomAxis1 = &m.addCustomAxis();
    // The captions are UTF-8 literals, turned into QString by fromUtf8 inside the loop.
    const std::pair<Axis*, const char*> displacementAxes[] = {{CustomAxis0, "A-B(X) 변위(mm)"},
                                                              {CustomAxis1, "C-D(Y) 변위(mm)"}};
    for (auto [axis, caption] : displacementAxes) {
        axis->setTitle(QString::fromUtf8(caption));
        axis->setAutomatic(false);
        axis->setRange(-50, 50);
        axis->setMinimumIncrement(1.0);
        axis->setMinorTickCount(1);
    }
    // These positions, 0..47 and 53..100, are the same places axisMode gives for tag 2, leaving a
    // 6-unit gap between the two axes.
    CustomAxis0->setPosition(0, 47);
    CustomAxis1->setPosition(53, 100);
}

// The X and Y limit bands on the displacement axes.
void TFSumChartView::buildBands()
{
    velmora::chart::ChartModel& m = Chart1->model();
    // ChartTool1 belongs to the X axis and ChartTool2 to the Y axis. ChartTool1Resized and
    // ChartTool2Resized store them into VLimitX and VLimitY in that same pairing.
    ChartTool1 = &m.addBand(*CustomAxis0);
    ChartTool2 = &m.addBand(*CustomAxis1);
    for (Band* band : {ChartTool1, ChartTool2}) {
        band->setColor(Qt::red);
        band->setTransparency(95);
        // Both edges can be dragged. Each drag emits resized, which bindHandlers routes to saving
        // the limit.
        band->setDraggable(true, true);
        // Until limits are applied, each band spans ±5 around zero.
        band->setStart(-5);
        band->setEnd(5);
    }
    ChartTool1->setObjectName(QStringLiteral("ChartTool1"));
    ChartTool2->setObjectName(QStringLiteral("ChartTool2"));
}

// The result grid above its button row.
QWidget* TFSumChartView::buildGridPane()
{
    auto* gridPane = new QWidget;
    gridPane->setObjectName(QStringLiteral("Panel2"));
    buildGrid();
    QWidget* buttons = buildGridButtons();
    auto* gridLayout = new QVBoxLayout(gridPane);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(DBGridEh2, 1);
    gridLayout->addWidget(buttons);
    return gridPane;
}

void TFSumChartView::buildGrid()
{
    DBGridEh2 = new velmora::widgets::DataGrid;
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // These hooks supply the text of date-time values and of stamps shown by the grid, the stamps
    // using the long time format.
    DBGridEh2->resultModel()->dateTimeText = [](const QDateTime& t) { return velmora::dateTimeText(t); };
    DBGridEh2->resultModel()->stampText = [](std::int64_t stamp) {
        return velmora::stampText(stamp, velmora::longTimeFormat());
    };
    // Rows selected by clicks and keys; rectangles and columns select no row.
    DBGridEh2->setRowsRectanglesAndColumns(true);
    DBGridEh2->setFindDialog(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    DBGridEh2->setFont(tahoma);
    // setFont copied the font into the grid. Making the local copy bold therefore changes only the
    // header, which receives it next.
    tahoma.setBold(true);
    DBGridEh2->horizontalHeader()->setFont(tahoma);
    DBGridEh2->horizontalHeader()->setDefaultSectionSize(86);
    DBGridEh2->setWrapTitles(true);
    // The row height is the 13-pixel Tahoma's line height plus 6. It is measured after setFont so
    // it uses that font.
    DBGridEh2->verticalHeader()->setDefaultSectionSize(QFontMetrics(DBGridEh2->font()).height() + 6);
    DBGridEh2->resultModel()->setBandColors(Qt::white, velmora::toQColor(14811135));
    // The selection stays as visible when the grid has no focus.
    QPalette selection = DBGridEh2->palette();
    // The Active highlight colours are copied into the Inactive group, which the palette uses
    // while the grid lacks focus.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        selection.setColor(QPalette::Inactive, role, selection.color(QPalette::Active, role));
    DBGridEh2->setPalette(selection);
}

// The export and close buttons under the grid.
QWidget* TFSumChartView::buildGridButtons()
{
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("Panel3"));
    // The 40-pixel height fits the 28-pixel buttons between the 6-pixel top and bottom margins: 6
    // + 28 + 6 = 40.
    buttons->setFixedHeight(40);
    RzButton2 = new QPushButton(QStringLiteral("엑셀 저장"), buttons);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton2->setProperty("Tag", 1);
    RzButton1 = new QPushButton(QStringLiteral("닫기"), buttons);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    // The stretch comes first, so both buttons sit at the right end of the row.
    buttonRow->addStretch(1);
    for (QPushButton* b : {RzButton2, RzButton1}) {
        b->setFixedSize(90, 28);
        buttonRow->addWidget(b);
    }
    return buttons;
}

void TFSumChartView::buildComponents()
{
    ChartPreviewer1 = new ChartPreviewer(this);
    ChartPreviewer1->setObjectName(QStringLiteral("ChartPreviewer1"));
    ChartPreviewer1->title = QStringLiteral("그래프 출력");
    // Button5Click sets the chart again just before executing the previewer.
    ChartPreviewer1->setChart(Chart1);
    Data_Qry = new Query(this);
    Data_Qry->setObjectName(QStringLiteral("Data_Qry"));
    InitQry = new Query(this);
    InitQry->setObjectName(QStringLiteral("InitQry"));
    // RzButton2Click passes this dialog setup to saveFileName when saving the table.
    SaveDialog1.title = QStringLiteral("다른 이름으로 저장");
    SaveDialog1.defaultSuffix = QStringLiteral("XLS");
    SaveDialog1.filter = QStringLiteral("엑셀파일(*.XLS);;모든파일(*.*)");
}

// Each handler is wrapped in guarded before it is connected. Only user actions and chart and grid
// signals reach the handlers; nothing here calls them directly.
void TFSumChartView::bindHandlers()
{
    using velmora::guarded;
    // activated is emitted only for a choice made by the user, not for setCurrentIndex from code,
    // so filling or selecting from code runs no handler.
    connect(ComboBox2, &QComboBox::activated, this, guarded([this](int) { ComboBox2Change(); }));
    connect(ComboBox1, &QComboBox::activated, this, guarded([this](int) { ComboBox1xChange(); }));
    // Checking one radio button in an exclusive group also unchecks the other, emitting toggled
    // twice. Acting only on checked == true runs Button6Click once per change.
    for (QRadioButton* mode : {RzRadioButton6, RzRadioButton7})
        connect(mode, &QRadioButton::toggled, this, guarded([this](bool checked) {
                    if (checked)
                        Button6Click();
                }));
    for (QRadioButton* axes : {RzRadioButton4, RzRadioButton5, RzRadioButton9})
        connect(axes, &QRadioButton::toggled, this, guarded([this, axes](bool checked) {
                    if (checked)
                        RzRadioButton4Click(axes);
                }));
    connect(Button6, &QPushButton::clicked, this, guarded([this](bool) { Button6Click(); }));
    // Both spin edits of a pair drive one handler, which reads both values again. A change to
    // either edit resets the whole axis range.
    for (SpinEdit* depth : {AdvSpinEdit1, AdvSpinEdit2})
        connect(depth, &SpinEdit::changed, this, guarded([this](SpinEdit*) { AdvSpinEdit1Change(); }));
    for (SpinEdit* displacement : {AdvSpinEdit3, AdvSpinEdit4})
        connect(displacement, &SpinEdit::changed, this, guarded([this](SpinEdit*) { AdvSpinEdit3Change(); }));
    connect(Button1, &QPushButton::clicked, this, guarded([this](bool) { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this](bool) { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, guarded([this](bool) { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, guarded([this](bool) { Button4Click(); }));
    connect(RzButton7, &QPushButton::clicked, this, guarded([this](bool) { RzButton7Click(); }));
    // Both output buttons share one handler. The sender lets it choose by tag between preview and
    // export.
    connect(Button5, &QPushButton::clicked, this, guarded([this](bool) { Button5Click(Button5); }));
    connect(Button7, &QPushButton::clicked, this, guarded([this](bool) { Button5Click(Button7); }));
    connect(RzButton2, &QPushButton::clicked, this, guarded([this](bool) { RzButton2Click(); }));
    connect(RzButton1, &QPushButton::clicked, this, guarded([this](bool) { RzButton1Click(); }));
    connect(ChartTool1, &Band::resized, this, guarded([this] { ChartTool1Resized(); }));
    connect(ChartTool2, &Band::resized, this, guarded([this] { ChartTool2Resized(); }));
    connect(DBGridEh2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded([this](const QItemSelection&, const QItemSelection&) {
                // While ownSelection is true, selection changes are not passed on to
                // DBGridEh2SelectionChanged.
                if (!ownSelection)
                    DBGridEh2SelectionChanged();
            }));
}
