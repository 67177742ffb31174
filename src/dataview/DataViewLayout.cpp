// The data search window's construction: the search panel, the sensor
// information, the grid, the non-visual components and the wiring of the
// handlers (DataView.cpp).

#include "dataview/DataView.h"

#include "common/DateText.h"
#include "dataview/DataViewLogic.h"
#include "platform/core/Guarded.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/Place.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using velmora::data::Query;

namespace {

using velmora::widgets::place;
using velmora::widgets::placeCaptioned;
using velmora::widgets::placeGroup;
using velmora::widgets::placeLabel;

QDateEdit* datePicker(QWidget* parent, const char* name, int left, int top)
{
    // Every date picker has the same 168 by 20 size; only the name and position differ.
    return place<velmora::widgets::DatePicker>(parent, name, left, top, 168, 20);
}

} // namespace

TFDataView::TFDataView(velmora::Site& site, QMdiArea* area) : ChildForm(area, QStringLiteral("FDataView")), site(site)
{
    // The layout must be built before bindHandlers, which connects to Button1, RzButton1 and
    // DBAdvGrid1, the widgets buildLayout creates.
    buildLayout();
    bindHandlers();
}

void TFDataView::buildLayout()
{
    setWindowTitle(QStringLiteral("데이터 보기"));
    QWidget* client = velmora::widgets::clientArea("FDataViewClient");
    client->resize(964, 612);

    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel keeps a fixed 97-pixel height, and the grid below takes the rest of the client
    // area through stretch factor 1.
    Panel1->setFixedHeight(97);
    // Panel1 must exist before the two builders, which place their widgets on it.
    buildSearchPanel(client->font());
    buildSensorInfo();

    DBAdvGrid1 = new velmora::widgets::DataGrid(client);
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    // Date-time cells are turned into text by velmora::dateTimeText instead of the model's own
    // formatting.
    DBAdvGrid1->resultModel()->dateTimeText = [](const QDateTime& t) { return velmora::dateTimeText(t); };

    auto* layout = new QVBoxLayout(client);
    // Zero margins and spacing let the panel and the grid fill the client area edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(DBAdvGrid1, 1);
    setWidget(client);

    // The data query and the lookup table are created with the window, before any handler that
    // uses them can run.
    Data_Qry = new Query(this);
    Data_Qry->setObjectName(QStringLiteral("Data_Qry"));
    kbmMemTable1 = new SensorNameTable(this);

    SaveDialog1.title = QStringLiteral("데이터 저장");
    SaveDialog1.fileName = QStringLiteral("Data");
    SaveDialog1.defaultSuffix = QStringLiteral("xls");
    // The .xlsx filter comes first; saveResult picks the format from the chosen file name.
    SaveDialog1.filter = QStringLiteral("Excel 통합문서 (*.xlsx);;Excel 97-2003 통합 문서(*.xls)");
    SaveDialog1.directory = QStringLiteral(".");
}

// The search choices, the raw-data box and the two buttons.
void TFDataView::buildSearchPanel(const QFont& font)
{
    RzGroupBox1 = placeGroup(Panel1, "RzGroupBox1", 7, 6, 450, 83, QStringLiteral("검색 데이터 구분"));
    RzGroupBox1->setFlat(true);
    Label1 = placeLabel(RzGroupBox1, "Label1", 7, 26, 90, 13, QStringLiteral("측정 지역구분:"));
    RzComboBox1 = place<QComboBox>(RzGroupBox1, "RzComboBox1", 100, 22, 104, 20);
    // Not editable, so only areas filled from the Area table can be chosen.
    RzComboBox1->setEditable(false);
    Label2 = placeLabel(RzGroupBox1, "Label2", 9, 52, 90, 13, QStringLiteral("센서 타입구분:"));
    RzComboBox2 = place<QComboBox>(RzGroupBox1, "RzComboBox2", 100, 49, 104, 20);
    RzComboBox2->setEditable(false);
    Label3 = placeLabel(RzGroupBox1, "Label3", 215, 26, 60, 13, QStringLiteral("시작날짜:"));
    RzDateTimePicker1 = datePicker(RzGroupBox1, "RzDateTimePicker1", 272, 22);
    Label4 = placeLabel(RzGroupBox1, "Label4", 223, 52, 48, 13, QStringLiteral("끝날짜:"));
    RzDateTimePicker2 = datePicker(RzGroupBox1, "RzDateTimePicker2", 272, 49);

    // The raw-data box sits outside the group; ticking it makes readingsConnection hand out the
    // raw database at the next search.
    RzCheckBox1 = placeCaptioned<QCheckBox>(Panel1, "RzCheckBox1", 463, 15, 122, 15, QStringLiteral("Raw 데이터 보기"));
    // A copy of the client font, made bold for this box only.
    QFont bold = font;
    bold.setBold(true);
    RzCheckBox1->setFont(bold);
    RzCheckBox1->setChecked(false);

    Button1 = placeCaptioned<QPushButton>(Panel1, "Button1", 463, 40, 61, 48, QStringLiteral("조회"));
    RzButton1 = placeCaptioned<QPushButton>(Panel1, "RzButton1", 528, 40, 63, 48, QStringLiteral("엑셀파일로\n저장"));
    // The caption breaks over two lines, so the accessible name gives the same text on one line.
    RzButton1->setAccessibleName(QStringLiteral("엑셀파일로 저장"));
}

// The sensor information of the entered column.
void TFDataView::buildSensorInfo()
{
    RzGroupBox2 = placeGroup(Panel1, "RzGroupBox2", 596, 6, 352, 83, QStringLiteral("센서 정보"));
    RzGroupBox2->setFlat(true);
    RzLabel2 = placeLabel(RzGroupBox2, "RzLabel2", 11, 21, 60, 13, QStringLiteral("설치지역:"));
    // Value labels have no caption: DBAdvGrid1ColChanging fills them and Button1Click clears them.
    RzLabel3 = placeLabel(RzGroupBox2, "RzLabel3", 73, 21, 260, 13);
    RzLabel7 = placeLabel(RzGroupBox2, "RzLabel7", 11, 41, 60, 13, QStringLiteral("측정위치:"));
    RzLabel8 = placeLabel(RzGroupBox2, "RzLabel8", 73, 41, 85, 13);
    RzLabel5 = placeLabel(RzGroupBox2, "RzLabel5", 167, 41, 63, 13, QStringLiteral("센서타입:"));
    RzLabel6 = placeLabel(RzGroupBox2, "RzLabel6", 229, 41, 119, 13);
    RzLabel13 = placeLabel(RzGroupBox2, "RzLabel13", 11, 62, 36, 13, QStringLiteral("포트:"));
    RzLabel14 = placeLabel(RzGroupBox2, "RzLabel14", 73, 62, 85, 13);
    RzLabel9 = placeLabel(RzGroupBox2, "RzLabel9", 167, 62, 51, 13, QStringLiteral("센서명:"));
    RzLabel10 = placeLabel(RzGroupBox2, "RzLabel10", 229, 62, 119, 13);
}

void TFDataView::bindHandlers()
{
    // The bool that clicked passes is ignored; each lambda only forwards to its handler through
    // the guarded wrapper.
    connect(Button1, &QPushButton::clicked, this, velmora::guarded([this](bool) { Button1Click(); }));
    connect(RzButton1, &QPushButton::clicked, this, velmora::guarded([this](bool) { RzButton1Click(); }));
    // The grid takes a plain callback, not a signal, so the guard is applied inside with
    // runGuarded, and allow goes by reference so the handler can refuse the move.
    DBAdvGrid1->onColChanging = [this](int oldColumn, int newColumn, bool& allow) {
        velmora::runGuarded([&] { DBAdvGrid1ColChanging(oldColumn, newColumn, allow); });
    };
}

