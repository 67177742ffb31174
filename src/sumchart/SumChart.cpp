#include "sumchart/SumChart.h"

#include "common/AxisZoom.h"
#include "common/DateText.h"
#include "common/IniFile.h"
#include "common/LimitBand.h"
#include "platform/chart/Chart.h"
#include "platform/core/Guarded.h"
#include "platform/core/Memory.h"
#include "platform/core/Prompts.h"
#include "platform/core/WaitCursor.h"
#include "platform/core/WinColor.h"
#include "platform/data/DataLayer.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/GroupBar.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/Place.h"
#include "platform/widgets/SpinEdit.h"
#include "site/Site.h"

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
using velmora::data::ParamType;
using velmora::data::Query;
using velmora::data::ResultSet;
using velmora::widgets::NumericEdit;
using velmora::widgets::SpinEdit;

namespace {

const QString notLoggedIn = QStringLiteral("로그인 되어 있지 않습니다.");
const QString notConnected = QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다.");
const QString baseDateSection = QStringLiteral("BaseDATE");

using velmora::widgets::place;
using velmora::widgets::placeCaptioned;
using velmora::widgets::placeGroup;
using velmora::widgets::placeLabel;
using velmora::widgets::placed;

// The depth and displacement spin edits: one decimal, step 0.5, page step 1.
SpinEdit* spinEdit(QWidget* parent, const char* name, int left, int top, double minimum, double maximum, double value)
{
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
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QString baseDateKey(int holeIndex)
{
    return QStringLiteral("DATE") + QString::number(holeIndex);
}

int tagOf(const QObject* sender)
{
    return sender ? sender->property("Tag").toInt() : 0;
}

} // namespace

TFSumChartView::TFSumChartView(velmora::Site& site, QMdiArea* area)
    : ChildForm(area, QStringLiteral("FSumChartView")),
      DepthInterval(sumchart::holes().front().depthInterval),
      DepthCount(sumchart::holes().front().depthCount),
      BaseX(70, 0.0),
      BaseY(70, 0.0),
      site(site)
{
    buildLayout();
}

TFSumChartView::~TFSumChartView()
{
    // The grid reads the table in place: it lets go first.
    DBGridEh2->setResult(nullptr);
}

// --- layout -------------------------------------------------------------------

void TFSumChartView::buildLayout()
{
    setWindowTitle(QStringLiteral("지중경사계 변위 챠트"));
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("FSumChartViewClient"));
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    client->setFont(font);

    RzGroupBar1 = new velmora::widgets::GroupBar(client);
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    RzGroupBar1->setFixedWidth(209);
    RzGroup1 = buildTargetGroup(RzGroupBar1->addGroup(QStringLiteral("RzGroup1"), QStringLiteral("대상 선택"), 318));
    RzGroup2 = buildChartControlGroup(
        RzGroupBar1->addGroup(QStringLiteral("RzGroup2"), QStringLiteral("챠트 콘트롤"), 312));

    RzSplitter1 = new QSplitter(Qt::Horizontal, client);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->setOpaqueResize(true);
    RzSplitter1->setChildrenCollapsible(false);

    auto* chartPane = new QWidget;
    chartPane->setObjectName(QStringLiteral("Panel1"));
    buildChart();
    Label23 = new QLabel;
    Label23->setObjectName(QStringLiteral("Label23"));
    Label23->setWordWrap(true);
    Label23->setText(QStringLiteral("※ 챠트에서의 제한 값은 누적 변위 제한 값이며 단순 변위 제한 값은 센서 정보에서\n"
                                    "    각 센서 별로 설정하시기 바랍니다.\n"
                                    "※ 옵션에서 SMS 전송 설정에 따릅니다."));
    QPalette red = Label23->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label23->setPalette(red);
    Label23->setContentsMargins(4, 2, 4, 4);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(Chart1, 1);
    chartLayout->addWidget(Label23);

    auto* gridPane = new QWidget;
    gridPane->setObjectName(QStringLiteral("Panel2"));
    DBGridEh2 = new velmora::widgets::DataGrid;
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->resultModel()->dateTimeText = [](const QDateTime& t) { return velmora::dateTimeText(t); };
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    DBGridEh2->setFont(tahoma);
    tahoma.setBold(true);
    DBGridEh2->horizontalHeader()->setFont(tahoma);
    DBGridEh2->horizontalHeader()->setDefaultSectionSize(86);
    DBGridEh2->verticalHeader()->setDefaultSectionSize(QFontMetrics(DBGridEh2->font()).height() + 6);
    DBGridEh2->resultModel()->setBandColors(Qt::white, velmora::toQColor(14811135));
    // The selection stays as visible when the grid has no focus.
    QPalette selection = DBGridEh2->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        selection.setColor(QPalette::Inactive, role, selection.color(QPalette::Active, role));
    DBGridEh2->setPalette(selection);

    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("Panel3"));
    buttons->setFixedHeight(40);
    RzButton2 = new QPushButton(QStringLiteral("엑셀 저장"), buttons);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton2->setProperty("Tag", 1);
    RzButton1 = new QPushButton(QStringLiteral("닫기"), buttons);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    buttonRow->addStretch(1);
    for (QPushButton* b : {RzButton2, RzButton1}) {
        b->setFixedSize(90, 28);
        buttonRow->addWidget(b);
    }
    auto* gridLayout = new QVBoxLayout(gridPane);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(DBGridEh2, 1);
    gridLayout->addWidget(buttons);

    RzSplitter1->addWidget(chartPane);
    RzSplitter1->addWidget(gridPane);
    RzSplitter1->setStretchFactor(0, 44);
    RzSplitter1->setStretchFactor(1, 56);
    RzSplitter1->setSizes({364, 419});

    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzGroupBar1);
    layout->addWidget(RzSplitter1, 1);
    setWidget(client);

    ChartPreviewer1 = new ChartPreviewer(this);
    ChartPreviewer1->setObjectName(QStringLiteral("ChartPreviewer1"));
    ChartPreviewer1->title = QStringLiteral("그래프 출력");
    ChartPreviewer1->setChart(Chart1);
    Data_Qry = new Query(this);
    Data_Qry->setObjectName(QStringLiteral("Data_Qry"));
    InitQry = new Query(this);
    InitQry->setObjectName(QStringLiteral("InitQry"));
    SaveDialog1.title = QStringLiteral("다른 이름으로 저장");
    SaveDialog1.defaultSuffix = QStringLiteral("XLS");
    SaveDialog1.filter = QStringLiteral("엑셀파일(*.XLS);;모든파일(*.*)");

    using velmora::guarded;
    connect(ComboBox2, &QComboBox::activated, this, guarded([this](int) { ComboBox2Change(); }));
    connect(ComboBox1, &QComboBox::activated, this, guarded([this](int) { ComboBox1xChange(); }));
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
    for (SpinEdit* depth : {AdvSpinEdit1, AdvSpinEdit2})
        connect(depth, &SpinEdit::changed, this, guarded([this](SpinEdit*) { AdvSpinEdit1Change(); }));
    for (SpinEdit* displacement : {AdvSpinEdit3, AdvSpinEdit4})
        connect(displacement, &SpinEdit::changed, this, guarded([this](SpinEdit*) { AdvSpinEdit3Change(); }));
    connect(Button1, &QPushButton::clicked, this, guarded([this](bool) { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this](bool) { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, guarded([this](bool) { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, guarded([this](bool) { Button4Click(); }));
    connect(RzButton7, &QPushButton::clicked, this, guarded([this](bool) { RzButton7Click(); }));
    connect(Button5, &QPushButton::clicked, this, guarded([this](bool) { Button5Click(Button5); }));
    connect(Button7, &QPushButton::clicked, this, guarded([this](bool) { Button5Click(Button7); }));
    connect(RzButton2, &QPushButton::clicked, this, guarded([this](bool) { RzButton2Click(); }));
    connect(RzButton1, &QPushButton::clicked, this, guarded([this](bool) { RzButton1Click(); }));
    connect(ChartTool1, &Band::resized, this, guarded([this] { ChartTool1Resized(); }));
    connect(ChartTool2, &Band::resized, this, guarded([this] { ChartTool2Resized(); }));
    connect(DBGridEh2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded([this](const QItemSelection&, const QItemSelection&) {
                if (!ownSelection)
                    DBGridEh2SelectionChanged();
            }));
}

QWidget* TFSumChartView::buildTargetGroup(QWidget* panel)
{
    const int w = 187;
    Label12 = placeLabel(panel, "Label12", 6, 6, w, 16, QStringLiteral("지중경사계:"));
    ComboBox2 = place<QComboBox>(panel, "ComboBox2", 6, 22, w, 22);
    for (const sumchart::HoleDefinition& hole : sumchart::holes())
        ComboBox2->addItem(hole.caption);
    ComboBox2->setCurrentIndex(0);
    Label4 = placeLabel(panel, "Label4", 6, 50, w, 16, QStringLiteral("시작날짜:"));
    DateTimePicker1 = place<velmora::widgets::DatePicker>(panel, "DateTimePicker1", 6, 66, w, 22);
    Label5 = placeLabel(panel, "Label5", 6, 94, w, 16, QStringLiteral("끝날짜:"));
    DateTimePicker2 = place<velmora::widgets::DatePicker>(panel, "DateTimePicker2", 6, 110, w, 22);
    Label10 = placeLabel(panel, "Label10", 6, 138, w, 16, QStringLiteral("기준날짜:"));
    ComboBox1 = place<QComboBox>(panel, "ComboBox1", 6, 154, w, 22);
    ComboBox1->setEditable(false);
    BaseDates = new sumchart::ReadingTimeList(this);
    BaseDates->setObjectName(QStringLiteral("BaseDates"));
    ComboBox1->setModel(BaseDates);
    // Five years of readings are 262,800 entries: no sizing by content, and
    // a list view that lays out only what it shows.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMaxVisibleItems(20);
    auto* list = new QListView(ComboBox1);
    list->setUniformItemSizes(true);
    ComboBox1->setView(list);
    auto* style = new DropDownListStyle;
    style->setParent(ComboBox1);
    ComboBox1->setStyle(style);

    RzGroupBox1 = placeGroup(panel, "RzGroupBox1", 6, 182, w, 44, QStringLiteral("데이터 보기 구분"));
    RzRadioButton6 = placeCaptioned<QRadioButton>(RzGroupBox1, "RzRadioButton6", 10, 20, 80, 18, QStringLiteral("단순변위"));
    RzRadioButton7 = placeCaptioned<QRadioButton>(RzGroupBox1, "RzRadioButton7", 96, 20, 80, 18, QStringLiteral("누적변위"));
    RzRadioButton6->setChecked(true);

    RzGroupBox2 = placeGroup(panel, "RzGroupBox2", 6, 230, w, 44, QStringLiteral("선택 축"));
    RzRadioButton4 = placeCaptioned<QRadioButton>(RzGroupBox2, "RzRadioButton4", 10, 20, 44, 18, QStringLiteral("X"));
    RzRadioButton5 = placeCaptioned<QRadioButton>(RzGroupBox2, "RzRadioButton5", 64, 20, 44, 18, QStringLiteral("Y"));
    RzRadioButton9 = placeCaptioned<QRadioButton>(RzGroupBox2, "RzRadioButton9", 118, 20, 56, 18, QStringLiteral("X,Y"));
    RzRadioButton4->setProperty("Tag", 0);
    RzRadioButton5->setProperty("Tag", 1);
    RzRadioButton9->setProperty("Tag", 2);
    RzRadioButton4->setChecked(true);

    Button6 = placeCaptioned<QPushButton>(panel, "Button6", 6, 280, w, 30, QStringLiteral("데이터 보기"));
    return panel;
}

QWidget* TFSumChartView::buildChartControlGroup(QWidget* panel)
{
    const int w = 187;
    RzGroupBox3 = placeGroup(panel, "RzGroupBox3", 6, 6, w, 78, QStringLiteral("심도축"));
    placeLabel(RzGroupBox3, "Label1", 8, 22, 44, 16, QStringLiteral("최대값"));
    AdvSpinEdit1 = spinEdit(RzGroupBox3, "AdvSpinEdit1", 52, 19, -99, 0, 0);
    placeLabel(RzGroupBox3, "Label2", 8, 50, 44, 16, QStringLiteral("최소값"));
    AdvSpinEdit2 = spinEdit(RzGroupBox3, "AdvSpinEdit2", 52, 47, -100, -2, -70);
    Button1 = placeCaptioned<QPushButton>(RzGroupBox3, "Button1", 130, 19, 50, 22, QStringLiteral("축소"));
    Button2 = placeCaptioned<QPushButton>(RzGroupBox3, "Button2", 130, 47, 50, 22, QStringLiteral("확대"));

    RzGroupBox4 = placeGroup(panel, "RzGroupBox4", 6, 88, w, 102, QStringLiteral("변위축"));
    RzRadioButton1 = placeCaptioned<QRadioButton>(RzGroupBox4, "RzRadioButton1", 10, 20, 44, 18, QStringLiteral("X"));
    RzRadioButton2 = placeCaptioned<QRadioButton>(RzGroupBox4, "RzRadioButton2", 64, 20, 44, 18, QStringLiteral("Y"));
    RzRadioButton1->setChecked(true);
    placeLabel(RzGroupBox4, "Label3", 8, 46, 44, 16, QStringLiteral("최대값"));
    AdvSpinEdit3 = spinEdit(RzGroupBox4, "AdvSpinEdit3", 52, 43, -1900, 2000, 50);
    placeLabel(RzGroupBox4, "Label6", 8, 74, 44, 16, QStringLiteral("최소값"));
    AdvSpinEdit4 = spinEdit(RzGroupBox4, "AdvSpinEdit4", 52, 71, -2000, 1900, -50);
    Button3 = placeCaptioned<QPushButton>(RzGroupBox4, "Button3", 130, 43, 50, 22, QStringLiteral("축소"));
    Button4 = placeCaptioned<QPushButton>(RzGroupBox4, "Button4", 130, 71, 50, 22, QStringLiteral("확대"));

    RzGroupBox5 = placeGroup(panel, "RzGroupBox5", 6, 194, w, 76, QStringLiteral("제한선 콘트롤"));
    placeLabel(RzGroupBox5, "Label7", 8, 23, 30, 16, QStringLiteral("X:±"));
    RzNumericEdit1 = place<NumericEdit>(RzGroupBox5, "RzNumericEdit1", 40, 20, 80, 22);
    placeLabel(RzGroupBox5, "Label8", 8, 49, 30, 16, QStringLiteral("Y:±"));
    RzNumericEdit2 = place<NumericEdit>(RzGroupBox5, "RzNumericEdit2", 40, 46, 80, 22);
    RzButton7 = placeCaptioned<QPushButton>(RzGroupBox5, "RzButton7", 130, 20, 50, 48, QStringLiteral("적용"));

    Button5 = placeCaptioned<QPushButton>(panel, "Button5", 6, 276, 90, 30, QStringLiteral("챠트 프린트"));
    Button7 = placeCaptioned<QPushButton>(panel, "Button7", 103, 276, 90, 30, QStringLiteral("챠트 출력"));
    Button5->setProperty("Tag", 1);
    Button7->setProperty("Tag", 2);
    return panel;
}

void TFSumChartView::buildChart()
{
    Chart1 = new velmora::chart::Chart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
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

    Axis& depth = m.leftAxis();
    depth.setTitle(QStringLiteral("심도(m)"));
    depth.setAutomatic(false);
    depth.setRange(-71, 0);
    depth.setMinimumIncrement(0.5);
    depth.setMinorTickCount(1);
    m.bottomAxis().setVisible(false);

    CustomAxis0 = &m.addCustomAxis();
    CustomAxis1 = &m.addCustomAxis();
    const std::pair<Axis*, const char*> displacementAxes[] = {{CustomAxis0, "A-B(X) 변위(mm)"},
                                                              {CustomAxis1, "C-D(Y) 변위(mm)"}};
    for (auto [axis, caption] : displacementAxes) {
        axis->setTitle(QString::fromUtf8(caption));
        axis->setAutomatic(false);
        axis->setRange(-50, 50);
        axis->setMinimumIncrement(1.0);
        axis->setMinorTickCount(1);
    }
    CustomAxis0->setPosition(0, 47);
    CustomAxis1->setPosition(53, 100);

    ChartTool1 = &m.addBand(*CustomAxis0);
    ChartTool2 = &m.addBand(*CustomAxis1);
    for (Band* band : {ChartTool1, ChartTool2}) {
        band->setColor(Qt::red);
        band->setTransparency(95);
        band->setDraggable(true, true);
        band->setStart(-5);
        band->setEnd(5);
    }
    ChartTool1->setObjectName(QStringLiteral("ChartTool1"));
    ChartTool2->setObjectName(QStringLiteral("ChartTool2"));
    m.tips().enabled = true;
    m.tips().showDelayMs = 300;
    m.tips().hideDelayMs = 3000;
}

// --- set-up and base date ---------------------------------------------------------

void TFSumChartView::FormCreate()
{
    resize(1000, 800);
    HoleOffsets[0] = sumchart::holes()[0].offsets;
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
    // After the hole choice above, whose list is written in the format before.
    velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
    RzRadioButton4Click(RzRadioButton4);
}

void TFSumChartView::FormShow()
{
    ComboBox2Change();
}

void TFSumChartView::setDepthControls(int holeIndex)
{
    const sumchart::HoleOffset& offsets = HoleOffsets[std::size_t(holeIndex)];
    AdvSpinEdit1->setValue(0);
    AdvSpinEdit2->setValue(sumchart::bottomDepth(offsets, DepthCount, DepthInterval));
    Axis& depth = Chart1->model().leftAxis();
    depth.setMinimum(AdvSpinEdit2->value() - 1);
    depth.setMaximum(AdvSpinEdit1->value());
}

void TFSumChartView::ComboBox2Change()
{
    const int index = ComboBox2->currentIndex();
    if (index < 0 || index >= int(sumchart::holes().size()))
        return;
    const sumchart::HoleDefinition& hole = sumchart::holes()[std::size_t(index)];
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
    if (!BaseDate.isEmpty())
        ComboBox1->setCurrentIndex(BaseDates->indexOfText(BaseDate));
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

// --- the load ---------------------------------------------------------------------------

sumchart::DisplacementMode TFSumChartView::displacementMode() const
{
    return RzRadioButton6->isChecked() ? sumchart::DisplacementMode::Simple : sumchart::DisplacementMode::Cumulative;
}

void TFSumChartView::Button6Click()
{
    Chart1->model().setTitle(RzRadioButton6->isChecked() ? QStringLiteral("단순 변위") : QStringLiteral("누적 변위"));
    LoadDisplacementProfiles();
}

void TFSumChartView::LoadDisplacementProfiles()
{
    using namespace sumchart;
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
    Data_Qry->setParam(QStringLiteral("StDateA"), ParamType::DateTime, QDateTime(DateTimePicker1->date(), QTime(0, 0)));
    Data_Qry->setParam(QStringLiteral("EdDateA"), ParamType::DateTime,
                       QDateTime(DateTimePicker2->date().addDays(1), QTime(0, 0)));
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
    using namespace sumchart;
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
    std::vector<bool> selected(std::size_t(DBGridEh2->resultModel()->rowCount()), false);
    for (const QItemSelectionRange& range : DBGridEh2->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && row < int(selected.size()))
                selected[std::size_t(row)] = true;
    return selected;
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
    const int current = DBGridEh2->currentIndex().row();
    const std::vector<bool> selected = selectedRows();
    if (current < 0 || current >= int(selected.size()) || !selected[std::size_t(current)]) {
        SetProfileVisible(current, false);
        return;
    }
    // Every selected row is shown, in table order; the current row ends on
    // the last of them. A row that left the selection stays as it was.
    int last = current;
    for (std::size_t row = 0; row < selected.size(); ++row)
        if (selected[row]) {
            SetProfileVisible(int(row), true);
            last = int(row);
        }
    setCurrentRow(last);
}

void TFSumChartView::RzRadioButton4Click(QRadioButton* sender)
{
    const sumchart::AxisMode mode = sumchart::axisMode(tagOf(sender));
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
        if (!selected.empty())
            setCurrentRow(int(selected.size()) - 1);
    }
}

// --- axis ranges ---------------------------------------------------------------------

void TFSumChartView::AdvSpinEdit1Change()
{
    Axis& depth = Chart1->model().leftAxis();
    depth.setMinimum(AdvSpinEdit2->value());
    depth.setMaximum(AdvSpinEdit1->value());
}

void TFSumChartView::AdvSpinEdit3Change()
{
    if (Axis* axis = displacementAxis()) {
        axis->setMinimum(AdvSpinEdit4->value());
        axis->setMaximum(AdvSpinEdit3->value());
    }
}

Axis* TFSumChartView::displacementAxis() const
{
    if (RzRadioButton1->isChecked())
        return CustomAxis0;
    if (RzRadioButton2->isChecked())
        return CustomAxis1;
    return nullptr;
}

void TFSumChartView::zoomAxis(Axis& axis, bool out)
{
    // The spin edits keep their values; their next change sets the axis back.
    const velmora::AxisRange range{axis.minimum(), axis.maximum()};
    const velmora::AxisRange zoomed = out ? velmora::zoomedOut(range) : velmora::zoomedIn(range);
    axis.setMinimum(zoomed.min);
    axis.setMaximum(zoomed.max);
}

void TFSumChartView::Button1Click()
{
    zoomAxis(Chart1->model().leftAxis(), true);
}

void TFSumChartView::Button2Click()
{
    zoomAxis(Chart1->model().leftAxis(), false);
}

void TFSumChartView::Button3Click()
{
    if (Axis* axis = displacementAxis())
        zoomAxis(*axis, true);
}

void TFSumChartView::Button4Click()
{
    if (Axis* axis = displacementAxis())
        zoomAxis(*axis, false);
}

// --- limit bands ---------------------------------------------------------------------

void TFSumChartView::limitBandResized(Band& band, NumericEdit& edit, double& limit)
{
    limit = velmora::limitAfterDrag(band.start(), band.end(), edit.value());
    edit.setValue(limit);
    // The band at the limit as the edit shows it (two decimals at most).
    band.setStart(edit.value());
    band.setEnd(-edit.value());
    site.SaveLimitSettings();
}

void TFSumChartView::ChartTool1Resized()
{
    limitBandResized(*ChartTool1, *RzNumericEdit1, site.VLimitX);
}

void TFSumChartView::ChartTool2Resized()
{
    limitBandResized(*ChartTool2, *RzNumericEdit2, site.VLimitY);
}

void TFSumChartView::RzButton7Click()
{
    // Both limits, the one whose edit the axis mode has disabled too, with
    // their signs as typed.
    site.VLimitX = RzNumericEdit1->value();
    site.VLimitY = RzNumericEdit2->value();
    setLimitBands(site.VLimitX, site.VLimitY);
    site.SaveLimitSettings();
}

void TFSumChartView::setLimitBands(double x, double y)
{
    // The start edge holds +L, the end edge -L.
    ChartTool1->setStart(x);
    ChartTool1->setEnd(-x);
    ChartTool2->setStart(y);
    ChartTool2->setEnd(-y);
}

// --- outputs ---------------------------------------------------------------------------

void TFSumChartView::Button5Click(QPushButton* sender)
{
    // Neither the preview nor the picture shows the limit bands; afterwards
    // each band is back exactly when its axis is shown, however the dialog
    // ended.
    ChartTool1->setActive(false);
    ChartTool2->setActive(false);
    struct BandsBack {
        TFSumChartView* w;
        ~BandsBack()
        {
            w->ChartTool1->setActive(w->CustomAxis0->visible());
            w->ChartTool2->setActive(w->CustomAxis1->visible());
        }
    } bandsBack{this};
    if (tagOf(sender) == 1) {
        ChartPreviewer1->setChart(Chart1);
        ChartPreviewer1->execute(this);
    } else {
        Chart1->exportDialog(sender->text());
    }
}

void TFSumChartView::RzButton2Click()
{
    if (!kbmMemTable1 || kbmMemTable1->rowCount() == 0) {
        velmora::prompts().message(QStringLiteral("선택된 항목이 없습니다."));
        return;
    }
    const std::optional<QString> fileName = velmora::prompts().saveFileName(this, SaveDialog1);
    if (!fileName)
        return;
    {
        velmora::WaitCursor hourglass;
        // The whole table, as a new sheet of the window's workbook; the
        // workbook, every sheet so far, replaces the file. A failed save
        // ends here with the system's words, the earlier file as it was.
        velmora::workbook::addTableAndSave(Dataset2Excel1, *fileName, sumchart::worksheetName(displacementMode()),
                                           velmora::workbook::ResultSetTable(*kbmMemTable1));
    }
    velmora::prompts().message(QStringLiteral("엑셀 파일로 저장했습니다."));
}
