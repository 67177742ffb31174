// The chart window's layout, set-up, close, sensor tree and period commands,
// end to end through the real driver against the sample server.

#include "ChartViewFixture.h"

#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/ToolPanelTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace chartview_test;
using velmora::test::recorder;
using velmora::widgets::CheckTree;

namespace {

// The whole text of the single message expected when set-up runs with every connection closed.
const char* const notConnected = "시스템 데이터 베이스에 연결 되어 있지 않습니다.";
// Start of every set-up failure message; the tests expect a newline after it and then the cause,
// such as the server's error text or the settings file's name and the system's reason.
const char* const setUpFailed = "데이터 베이스연결이 잘못 되었습니다.";

// The 41 channels of the installation, by node.
std::vector<std::pair<int, QString>> installationRows()
{
    // Rows in index order as (node index, code). There are 8 strain rows, then 7 × 4 = 28 load
    // rows, then 5 single rows, for 41 in all.
    std::vector<std::pair<int, QString>> rows;
    // Nodes 7 to 14 each get one code. For n = 1 the code is "B031101" + "1" = "B0311011". The
    // final '1' is appended rather than written into the pattern because QString::arg reads
    // two-digit markers, so "%11" would be taken as one placeholder.
    for (int n = 1; n <= 8; ++n)
        rows.emplace_back(6 + n, QStringLiteral("B03110%1").arg(n) + QLatin1Char('1'));
    // Nodes 16 to 22 each get channels 0 to 3. For n = 1, ch = 0 the code is "B0811010", and for n
    // = 7, ch = 3 it is "B0811073".
    for (int n = 1; n <= 7; ++n)
        for (int ch = 0; ch <= 3; ++ch)
            rows.emplace_back(15 + n, QStringLiteral("B08110%1%2").arg(n).arg(ch));
    rows.emplace_back(24, QStringLiteral("B0511011"));
    rows.emplace_back(25, QStringLiteral("B0511021"));
    // Node 29 carries two codes, so a node index can appear on more than one row of the index.
    rows.emplace_back(29, QStringLiteral("C0211011"));
    rows.emplace_back(29, QStringLiteral("C0211012"));
    rows.emplace_back(31, QStringLiteral("C1411011"));
    return rows;
}

// Copies the items in display order so a whole list can be compared in one assertion.
QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Returns the caption a user sees. The cast to QAbstractButton covers both the push buttons and
// the check box. Any other widget, such as an edit, gives an empty string, which the layout
// table's "" entries expect.
QString visibleText(const QWidget* widget)
{
    if (auto* l = qobject_cast<const QLabel*>(widget))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(widget))
        return g->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(widget))
        return b->text();
    return {};
}

} // namespace

// --- Layout ------------------------------------------------------------------------------

TEST_F(ChartViewTest, LayoutShowsEveryControlInItsPlaceWithItsCaption)
{
    // Built directly instead of through open(). The values checked here are therefore the layout's
    // own, before the set-up steps that later tests show replacing many of them.
    TFChartView w(site, nullptr);
    EXPECT_EQ(w.windowTitle(), u8("챠트 보기"));
    EXPECT_EQ(w.AdvToolPanelTab1->width(), 237);
    EXPECT_EQ(w.AdvToolPanel1->caption(), u8("센서정보"));
    EXPECT_EQ(w.AdvToolPanel1->tag(), 1);
    EXPECT_EQ(w.AdvToolPanel2->caption(), u8("챠트 콘트롤"));
    EXPECT_EQ(w.AdvToolPanel2->tag(), 2);

    // The chart control panel, placed as laid out.
    struct Place {
        const char* name;
        QPoint at;
        int width;
        const char* text;
    };
    // Each entry names a child of the second tool panel. It gives the child's position relative to
    // its direct parent, its width, or -1 when the width is not checked, and its visible caption.
    // This is why buttons inside different group boxes share positions such as {17, 24}.
    const Place places[] = {
        {"RzGroupBox2", {5, 24}, 200, "Sensor Type"},   {"RzComboBox2", {22, 25}, 155, ""},
        {"RzGroupBox3", {5, 96}, 200, "Value 축"},      {"RzButton1", {17, 24}, 75, "축소"},
        {"RzButton2", {104, 24}, 75, "확대"},           {"Label9", {12, 55}, -1, "Min"},
        {"RzSpinEdit3", {12, 72}, 80, ""},             {"Label10", {123, 55}, -1, "Max"},
        {"RzSpinEdit4", {108, 72}, 80, ""},            {"RzGroupBox4", {5, 215}, 200, "Time 축"},
        {"RzButton5", {17, 24}, 75, "축소"},            {"RzButton6", {104, 24}, 75, "확대"},
        {"RzSpinEdit5", {60, 61}, 70, ""},             {"Label11", {132, 66}, -1, "분"},
        {"RzGroupBox1", {5, 321}, 200, "제한선 콘트롤"}, {"Label6", {30, 27}, -1, "±"},
        {"RzNumericEdit1", {50, 29}, 53, ""},          {"RzButton7", {111, 28}, 75, "적용"},
        {"RzGroupBox5", {5, 403}, 200, "보기옵션"},      {"CheckBox1", {12, 24}, 84, "Point 보이기"},
        {"Label7", {12, 51}, -1, "Point 크기"},         {"RzNumericEdit2", {69, 46}, 34, ""},
        {"RzButton8", {111, 45}, 75, "적용"},           {"Button2", {20, 503}, 162, "챠트 프린트"},
        {"Button3", {22, 576}, 162, "Chart 옵션 저장"},
    };
    for (const Place& p : places) {
        // findChild searches recursively, so widgets nested inside the group boxes are found by
        // object name as well.
        auto* widget = w.AdvToolPanel2->findChild<QWidget*>(QString::fromLatin1(p.name));
        // The test stops at the first missing name, because the checks below dereference the
        // widget.
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->pos(), p.at) << p.name;
        if (p.width >= 0) {
            EXPECT_EQ(widget->width(), p.width) << p.name;
        }
        EXPECT_EQ(visibleText(widget), u8(p.text)) << p.name;
    }
    EXPECT_EQ(w.RzGroupBox3->size(), QSize(200, 111));
    EXPECT_EQ(w.RzGroupBox5->size(), QSize(200, 85));
    // isVisibleTo checks the button against the window. This works although the window is never
    // shown in this test.
    EXPECT_FALSE(w.Button3->isVisibleTo(&w));
    EXPECT_EQ(w.Label6->font().pixelSize(), 19);
    EXPECT_EQ(w.Label6->palette().color(QPalette::WindowText), QColor(8, 55, 114));

    // The edits as laid out.
    EXPECT_EQ(w.RzSpinEdit3->text(), QStringLiteral("-25.0"));
    // The value edits show one decimal and the time edit none. Their ±25 is separate from the
    // chart axis range of -91 to -41 checked below.
    EXPECT_EQ(w.RzSpinEdit4->text(), QStringLiteral("25.0"));
    EXPECT_EQ(w.RzSpinEdit5->text(), QStringLiteral("60"));
    EXPECT_EQ(w.RzSpinEdit3->tag(), 1);
    EXPECT_EQ(w.RzSpinEdit4->tag(), 2);
    // These are the limits of the edits' allowed ranges, not their values.
    EXPECT_EQ(w.RzSpinEdit4->minimum(), -10000.0);
    EXPECT_EQ(w.RzSpinEdit5->maximum(), 300000.0);

    // The sensor panel.
    EXPECT_EQ(w.RzGroupBox6->title(), QStringLiteral("Sensor Type"));
    EXPECT_EQ(w.RzGroupBox6->height(), 53);
    EXPECT_EQ(w.Panel1->height(), 208);
    EXPECT_EQ(w.GroupBox2->title(), u8("기간설정"));
    EXPECT_EQ(w.Label1->text(), u8("시작"));
    EXPECT_EQ(w.Label2->text(), u8("끝"));
    EXPECT_EQ(w.RzButton3->text(), u8("기간별 보기"));
    EXPECT_EQ(w.RzButton4->text(), u8("전체 보기"));
    EXPECT_EQ(w.GroupBox1->title(), u8("센서정보"));
    EXPECT_EQ(w.Label3->text(), u8("센서번호:"));
    EXPECT_EQ(w.Label4->text(), QString());
    EXPECT_EQ(w.Label5->text(), u8("구분색:"));
    EXPECT_EQ(w.RzDateTimeEdit1->displayFormat(), u8("yyyy년 MM월 dd일"));

    // The tree: 32 nodes as laid out, collapsed.
    ASSERT_EQ(w.RzCheckTree1->nodeCount(), 32);
    const auto& layout = velmora::chartview::sensorTreeLayout();
    for (int n = 0; n < 32; ++n) {
        CheckTree::Node* node = w.RzCheckTree1->node(n);
        EXPECT_EQ(node->text(0), u8(layout[std::size_t(n)].text)) << n;
        EXPECT_EQ(CheckTree::level(node), layout[std::size_t(n)].level) << n;
        // The first four nodes have no box: state index 0 and disabled. Every other node starts
        // enabled at index 1, the same index the later tests expect once all marks are cleared.
        EXPECT_EQ(CheckTree::stateIndex(node), n < 4 ? 0 : 1) << n;
        EXPECT_EQ(CheckTree::isNodeEnabled(node), n >= 4) << n;
        EXPECT_FALSE(node->isExpanded()) << n;
    }
    // A path joins the captions from the root down with backslashes and ends with a trailing
    // backslash. Node 7 is a leaf four levels deep.
    EXPECT_EQ(w.RzCheckTree1->path(node(&w, 7)), u8("1단면B\\Point_A\\변형률계\\변형률_B01\\"));

    // The pages: the chart's, and the path tool that nothing shows.
    EXPECT_EQ(w.RzPageControl1->tabText(0), u8("기간별 챠트"));
    // The second page stays hidden and disabled. The path-listing test therefore calls its
    // button's handler directly.
    EXPECT_FALSE(w.RzPageControl1->isTabVisible(1));
    EXPECT_FALSE(w.RzPageControl1->isTabEnabled(1));
    EXPECT_EQ(w.Button1->text(), u8("경로&센서코드추출"));
    EXPECT_EQ(w.Memo1->size(), QSize(365, 465));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Memo1"));

    // The chart.
    velmora::chart::ChartModel& chart = w.DBChart1->model();
    EXPECT_EQ(chart.title(), u8("기간별"));
    EXPECT_EQ(chart.bottomAxis().title(), QStringLiteral("Time"));
    EXPECT_TRUE(chart.bottomAxis().automatic());
    EXPECT_EQ(chart.leftAxis().title(), QStringLiteral("Value"));
    EXPECT_FALSE(chart.leftAxis().automatic());
    EXPECT_EQ(chart.leftAxis().minimum(), -91.0);
    EXPECT_EQ(chart.leftAxis().maximum(), -41.0);
    EXPECT_EQ(chart.legend().title(), QStringLiteral("List"));
    // The band's start is its upper edge and its end the lower one. Once set-up applies a limit,
    // both become plus and minus that limit, for example 1.0 and -1.0.
    EXPECT_EQ(w.ChartTool4->start(), 2.5);
    EXPECT_EQ(w.ChartTool4->end(), -2.5);
    EXPECT_EQ(w.ChartTool4->transparency(), 95);
    EXPECT_FALSE(w.ChartTool2->active());
    EXPECT_EQ(w.ChartTool3->text(), u8("융기"));
    // No sensor code is current before any set-up.
    EXPECT_EQ(w.CurrentSensorCode, QString());
}

// The period's start typed as a user does: a click on the day selects it,
// "20" replaces it, and a day February lacks is corrected where it shows.
TEST_F(ChartViewTest, PeriodDaysAreTypedOverTheClickedPart)
{
    TFChartView* w = open();
    // Clearing the recorder after set-up means the final check covers only what the typing below
    // shows.
    recorder().clear();
    w->show();
    // The window must be exposed so that cursorPositionAt maps pixels through a real layout before
    // the mouse is clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QDateEdit* start = w->RzDateTimeEdit1;
    QLineEdit* edit = start->findChild<QLineEdit*>();
    // Scans the line edit pixel by pixel for a point whose cursor position is one past the start
    // of the part, then clicks there so that section of the date becomes the current one. If no
    // pixel maps to that position, the test fails with the part's text.
    const auto clickInside = [&](const QString& part) {
        // The +1 puts the cursor inside the part rather than on its left edge, next to the text
        // before it.
        const int at = edit->text().indexOf(part) + 1;
        for (int x = 0; x < edit->width(); ++x) {
            const QPoint p(x, edit->height() / 2);
            if (edit->cursorPositionAt(p) == at) {
                QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, p);
                return;
            }
        }
        ADD_FAILURE() << part.toStdString();
    };
    start->setDate(QDate(2026, 12, 5));
    EXPECT_EQ(start->text(), u8("2026년 12월 05일"));
    // Clicking the day "05" selects it. Typing "20" then replaces it, so 5 December becomes 20
    // December.
    clickInside(QStringLiteral("05"));
    QTest::keyClicks(start, QStringLiteral("20"));
    EXPECT_EQ(start->text(), u8("2026년 12월 20일"));
    EXPECT_EQ(start->date(), QDate(2026, 12, 20));

    // February 2026 has 28 days, so the "30" typed over the day is shown as 28.
    start->setDate(QDate(2026, 2, 10));
    clickInside(QStringLiteral("10"));
    QTest::keyClicks(start, QStringLiteral("30"));
    EXPECT_EQ(start->text(), u8("2026년 02월 28일"));
    // Typing a date must not bring up any message.
    EXPECT_TRUE(recorder().shown.empty());
}

TEST_F(ChartViewTest, TreeFillsItsPanelBetweenTheTypeBoxAndThePeriodBoxesAtEverySize)
{
    TFChartView* w = open();
    // The sizes include one larger and one smaller than the default 960 by 650.
    for (QSize size : {QSize(960, 650), QSize(1200, 900), QSize(700, 500)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        // QRect::bottom() is top + height - 1, so the +1 gives the first row below. The tree
        // therefore touches the type box above and the period panel below, and the period panel
        // reaches the foot of the tool panel.
        EXPECT_EQ(w->RzCheckTree1->geometry().top(), w->RzGroupBox6->geometry().bottom() + 1) << size.width() << 'x' << size.height();
        EXPECT_EQ(w->RzCheckTree1->geometry().bottom() + 1, w->Panel1->geometry().top()) << size.width() << 'x' << size.height();
        EXPECT_EQ(w->Panel1->geometry().bottom() + 1, w->AdvToolPanel1->height()) << size.width() << 'x' << size.height();
        // 53 and 208 are the type box and period panel heights checked in the layout test. The
        // tree takes whatever height remains once those and 22 more are subtracted.
        EXPECT_EQ(w->RzCheckTree1->height(), w->AdvToolPanel1->height() - 22 - 53 - 208) << size.width() << 'x' << size.height();
    }
}

// --- Set-up connected --------------------------------------------------------------------

TEST_F(ChartViewTest, ConnectedSetUpResolvesTheFortyOneChannelsOfTheInstallation)
{
    // connect() runs before open(), so the window's set-up runs against the sample server.
    connect();
    TFChartView* w = open();
    EXPECT_TRUE(recorder().shown.empty());
    EXPECT_EQ(w->size(), QSize(960, 650));

    const auto expected = installationRows();
    // Checking the count first makes the row loop's indexing into the expected list sound.
    ASSERT_EQ(w->kbmMemTable1->rowCount(), int(expected.size()));
    for (int r = 0; r < int(expected.size()); ++r) {
        EXPECT_EQ(w->kbmMemTable1->nodeIndex(r), expected[std::size_t(r)].first) << r;
        EXPECT_EQ(w->kbmMemTable1->sensorCode(r), expected[std::size_t(r)].second) << r;
    }
    // The inclinometer hole has no code; the last code stays current.
    EXPECT_EQ(w->kbmMemTable1->locateNode(3), -1);
    // After building the index, the current code is the one resolved for the last row.
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("C1411011"));

    for (const char* letter : {"A", "B", "C"}) {
        // There is one query per area letter, and each is found by that letter.
        velmora::data::Query* q = areaQuery(w, letter);
        ASSERT_NE(q, nullptr) << letter;
        EXPECT_TRUE(q->active()) << letter;
        EXPECT_GT(q->recordCount(), 1000) << letter;
        // The first field is the timestamp column, which the period test reads with asDateTime.
        EXPECT_EQ(q->fieldNames().value(0), u8("날짜"));
    }
    // Both type lists in ID order, without the excluded types and those of count 0.
    const QStringList types = {u8("구조물경사계"), u8("변형률계"), u8("지하수위계"), u8("하중계"), u8("균열계")};
    // Both combo boxes are filled with the same five types in the same order.
    EXPECT_EQ(comboItems(w->RzComboBox1), types);
    EXPECT_EQ(comboItems(w->RzComboBox2), types);
    EXPECT_EQ(w->RzComboBox1->currentIndex(), 0);
    EXPECT_TRUE(w->Sensor_Qry->active());
}

TEST_F(ChartViewTest, ConnectedSetUpOpensOnTheFirstTypesPresetsAndSavesItsLimit)
{
    connect();
    TFChartView* w = open();
    // 구조물경사계: -2 to 2, a week, limit 1, points of 3 shown, mm.
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("-2.0"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("2.0"));
    // 10080 minutes is 7 × 24 × 60, the week the comment above names.
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("10080"));
    velmora::chart::ChartModel& chart = w->DBChart1->model();
    EXPECT_EQ(chart.leftAxis().minimum(), -2.0);
    EXPECT_EQ(chart.leftAxis().maximum(), 2.0);
    EXPECT_EQ(chart.leftAxis().title(), QStringLiteral("Value(mm)"));
    EXPECT_TRUE(chart.bottomAxis().automatic());
    EXPECT_EQ(w->RzNumericEdit1->text(), QStringLiteral("1"));
    // site.Limit is shared through the site, and the edit shows it. The band then spans ±1.
    EXPECT_EQ(site.Limit, 1.0);
    EXPECT_EQ(w->ChartTool4->start(), 1.0);
    EXPECT_EQ(w->ChartTool4->end(), -1.0);
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_EQ(w->RzNumericEdit2->text(), QStringLiteral("3"));

    velmora::registry::Registry reg;
    // The limit is also stored under this registry key, where the registry's floating-point reader
    // finds it.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\VelmoraQRTClient"), false));
    EXPECT_EQ(reg.readFloat(QStringLiteral("Limit")), 1.0);

    // First opening: ChartRange written with its defaults before anything read it.
    EXPECT_EQ(savedChartRange(), (QStringList{QStringLiteral("24"), QStringLiteral("-24"), QStringLiteral("60")}));
    // The period pickers: the last seven days.
    EXPECT_EQ(w->RzDateTimeEdit1->date(), QDate::currentDate().addDays(-7));
    // The period defaults to the seven days ending today.
    EXPECT_EQ(w->RzDateTimeEdit2->date(), QDate::currentDate());
}

TEST_F(ChartViewTest, PathListingHasALineForEveryLeafWithACode)
{
    connect();
    TFChartView* w = open();
    // The page holding this button is hidden, so its handler is called directly.
    w->Button1Click();  // its page is never shown
    const QStringList lines = w->Memo1->toPlainText().split(QLatin1Char('\n'));
    // There is one line per leaf with a code, not one per channel: 8 strain leaves + 7 load leaves
    // + the leaves of nodes 24, 25, 29 and 31 give 19 lines. Node 29's two codes give one line.
    ASSERT_EQ(lines.size(), 19);
    // Each line is a leaf's path, a colon, and the code resolved for it.
    EXPECT_EQ(lines.first(), u8("1단면B\\Point_A\\변형률계\\변형률_B01\\:B0311011"));
    EXPECT_EQ(lines[8], u8("1단면B\\Point_A\\하중계\\하중_B01\\:B0811011"));
    EXPECT_EQ(lines.last(), u8("2단면\\Point_A\\균열계\\균열_C01\\:C1411011"));
    EXPECT_FALSE(w->Memo1->toPlainText().contains(u8("지중경사")));
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("C1411011"));
    // The listing resolves codes without rebuilding the 41-row index.
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 41);  // the listing leaves the index alone

    // The hole's leaf alone: no code, and the current code emptied.
    EXPECT_FALSE(w->SensorCodeFromPath(w->RzCheckTree1->path(node(w, 3))));
    EXPECT_EQ(w->CurrentSensorCode, QString());
}

TEST_F(ChartViewTest, NodesWithoutBoxRefuseEveryStateChangeAndSelectionFillsTheStatusBar)
{
    // Panels are numbered from 0. Panels 2 and 3 are the ones the tree's selection writes to, and
    // panel 2 is declared as a progress panel even so.
    StatusBar bar({{230, StatusBar::PanelKind::Text}, {100, StatusBar::PanelKind::Text},
                   {130, StatusBar::PanelKind::Progress}, {1490, StatusBar::PanelKind::Text}});
    // The bar is a local of this test, so it lives until the test ends, after the window has done
    // its work.
    site.AdvOfficeStatusBar1 = &bar;
    connect();
    TFChartView* w = open();
    std::vector<int> changed;
    // Records the absolute index of every node whose state the tree reports changing, in the order
    // the signal fires.
    QObject::connect(w->RzCheckTree1, &CheckTree::stateChange,
                     [&](QTreeWidgetItem* n, int) { changed.push_back(w->RzCheckTree1->absoluteIndex(n)); });
    // Checking nodes 0 to 3 is refused: their index stays 0 and no signal fires, as the empty list
    // below confirms.
    for (int n = 0; n < 4; ++n) {
        w->RzCheckTree1->changeState(node(w, n), velmora::widgets::Checked);
        EXPECT_EQ(CheckTree::stateIndex(node(w, n)), 0) << n;
    }
    EXPECT_TRUE(changed.empty());
    // Every other node accepts: a type node's cascade reaches its sensors and
    // its ancestors.
    w->RzCheckTree1->changeState(node(w, 23), velmora::widgets::Checked);
    // The cascade reports the type node 23 first, then its sensors 24 and 25, then its ancestors
    // from the nearest, 5, up to the area node 4.
    EXPECT_EQ(changed, (std::vector<int>{23, 24, 25, 5, 4}));
    // Only part of the area is checked, so its node shows the partial state.
    EXPECT_EQ(CheckTree::stateIndex(node(w, 4)), velmora::widgets::PartlyChecked);

    w->RzCheckTree1->setSelectedNode(node(w, 4));
    EXPECT_EQ(bar.panelText(2), u8("1단면B  1(0)"));
    // Panel 3 shows the selected node's caption, two spaces, and its absolute index: 4 here and 7
    // below.
    EXPECT_EQ(bar.panelText(3), u8("1단면B  4"));
    w->RzCheckTree1->setSelectedNode(node(w, 7));
    EXPECT_EQ(bar.panelText(2), u8("변형률_B01  0(3)"));
    EXPECT_EQ(bar.panelText(3), u8("변형률_B01  7"));
}

TEST_F(ChartViewTest, TypeChoiceOnTheTreePanelOpensTheTreeAtThatTypeWithEveryMarkCleared)
{
    connect();
    TFChartView* w = open();
    // Checking a strain leaf and a node of the last area first means the type choice below has an
    // active series to clear.
    w->RzCheckTree1->changeState(node(w, 7), velmora::widgets::Checked);
    w->RzCheckTree1->changeState(node(w, 29), velmora::widgets::Checked);
    ASSERT_TRUE(seriesOf(w, QStringLiteral("B0311011"))->active());

    w->RzComboBox1->setCurrentIndex(w->RzComboBox1->findText(u8("하중계")));
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice. The test
    // therefore emits it to run the window's handler.
    emit w->RzComboBox1->activated(w->RzComboBox1->currentIndex());

    // The choice on the tree panel also moves the chart panel's type box and applies that type's
    // presets, here a maximum of 200 and a limit of 150.
    EXPECT_EQ(w->RzComboBox2->currentText(), u8("하중계"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("200.0"));
    EXPECT_EQ(site.Limit, 150.0);
    // Every node that has a box ends unchecked.
    for (int n = 4; n < 32; ++n)
        EXPECT_EQ(CheckTree::stateIndex(node(w, n)), velmora::widgets::Unchecked) << n;
    // The previously checked strain series is inactive afterwards, and the area-C series is
    // unbound.
    EXPECT_FALSE(seriesOf(w, QStringLiteral("B0311011"))->active());
    EXPECT_FALSE(seriesOf(w, QStringLiteral("C0211012"))->bound());
    // Open: the area, the position, the type and its sensors; nothing else.
    for (int n : {4, 5, 15})
        EXPECT_TRUE(node(w, n)->isExpanded()) << n;
    for (int n : {0, 6, 23, 26, 27})
        EXPECT_FALSE(node(w, n)->isExpanded()) << n;
}

// --- An edited installation: other area names and letters, more types -----------------

void editAreasAndTypes(velmora::test::SampleData& d)
{
    // Edits the sensor database and the readings database of a separate installation. Type IDs 5
    // and 14 become 28 and 15, so their sensors resolve to codes with those numbers. Area C's
    // sensors move to letter D. The added types, position and sensors are used only by the code
    // look-up cases.
    d.exec("Sensor_ID",
           "UPDATE Area SET 지역='북측사면B' WHERE ID='B';"
           // Area C becomes D: the third root keeps its layout caption, and
           // its sensors resolve to codes of a fourth letter.
           "UPDATE Area SET ID='D' WHERE ID='C';"
           "UPDATE Sensor_Name SET 지역_ID='D' WHERE 지역_ID='C';"
           // Groundwater meters and crack gauges as two-channel types.
           "UPDATE Sensor_Type SET ID=28 WHERE ID=5; UPDATE Sensor_Name SET 센서타입_ID=28 WHERE 센서타입_ID=5;"
           "UPDATE Sensor_Type SET ID=15 WHERE ID=14; UPDATE Sensor_Name SET 센서타입_ID=15 WHERE 센서타입_ID=14;"
           // Types no node bears, for the code rules.
           "INSERT INTO Sensor_Type VALUES (9,'층별침하계',1,-10,10,60,3,15,''),"
           " (12,'지표침하계',1,-10,10,60,3,0,'mm'), (22,'앵커경사계',1,-5,5,60,1,0,'mm'),"
           " (150,'백오십계',1,0,1,60,1,0,'');"
           "INSERT INTO Position_Name VALUES (123,'Point_Z');"
           "INSERT INTO Sensor_Name VALUES (1,'B','층별_B01',9), (2,'B','지표_B02',12),"
           " (3,'B','앵커_B03Y',22), (104,'B','긴번호_B104',150);");
    // Readings around a period's bounds, long before the sample's own.
    d.exec("ST_Data",
           "INSERT INTO Area_C (날짜, C0211011, C0211012, C1411011) VALUES"
           " ('2020-03-09 23:50:00',1,1,1), ('2020-03-10 00:00:00',2,2,2), ('2020-03-11 23:50:00',3,3,3),"
           " ('2020-03-12 00:00:00',4,4,4), ('2020-03-12 00:10:00',5,5,5);");
}
using ChartViewEditedInstallation = EditedSuite<editAreasAndTypes>;

TEST_F(ChartViewEditedInstallation, AreaNamesComeFromTheAreaTableAndTypesDecideTheRows)
{
    // This suite connects to the edited server rather than the sample one.
    connect(site, *edited->server);
    TFChartView* w = open();
    EXPECT_EQ(node(w, 0)->text(0), u8("1단면A"));
    // Root captions come from the area table where a row exists. The third root keeps its layout
    // caption, because no area has letter C any more.
    EXPECT_EQ(node(w, 4)->text(0), u8("북측사면B"));
    EXPECT_EQ(node(w, 26)->text(0), u8("2단면"));  // no row of letter C

    QStringList expected;
    for (int n = 1; n <= 8; ++n)
        expected << QStringLiteral("B03110%1").arg(n) + QLatin1Char('1');
    for (int n = 1; n <= 7; ++n)
        for (int ch = 0; ch <= 3; ++ch)
            expected << QStringLiteral("B08110%1%2").arg(n).arg(ch);
    // Types 28 and 15 give two codes per node, channels 1 and 2.
    expected << "B2811011" << "B2811012" << "B2811021" << "B2811022";
    expected << "D0211011" << "D0211012" << "D1511011" << "D1511012";
    EXPECT_EQ(indexCodes(w), expected);
    // The last row still belongs to node 31, now under letter D.
    EXPECT_EQ(w->kbmMemTable1->nodeIndex(w->kbmMemTable1->rowCount() - 1), 31);
}

TEST_F(ChartViewEditedInstallation, LookUpsThatFindNothingGiveQuestionMarkAndZeros)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    struct Case {
        const char* path;
        const char* code;
    };
    // A code is the area letter, the type ID, the position ID, the sensor number and the channel.
    // Each number has at least two digits, so "B0311011" is B, 03, 11, 01, 1. An unknown area
    // gives '?' and an unknown position gives 00. A sensor number that cannot be found gives 00,
    // which happens with an unknown area, type or sensor name.
    const Case cases[] = {
        {"북측사면B\\Point_A\\변형률계\\변형률_B01\\", "B0311011"},
        {"없는지역\\Point_A\\변형률계\\변형률_B01\\", "?0311001"},
        {"북측사면B\\없는위치\\변형률계\\변형률_B01\\", "B0300011"},
        {"북측사면B\\Point_A\\없는계\\변형률_B01\\", "B0011001"},
        {"북측사면B\\Point_A\\변형률계\\없는센서\\", "B0311001"},
        // Types 9 and 12 look the name up without its axis letter.
        {"북측사면B\\Point_A\\층별침하계\\층별_B01X\\", "B0911011"},
        {"북측사면B\\Point_A\\층별침하계\\층별_B01Y\\", "B0911012"},
        {"북측사면B\\Point_A\\층별침하계\\층별_B01Z\\", "B0911013"},
        {"북측사면B\\Point_A\\층별침하계\\층별_B01y\\", "B0911011"},
        {"북측사면B\\Point_A\\지표침하계\\지표_B02Z\\", "B1211023"},
        // Type 22 keeps the whole name for the look-up (which ignores case,
        // as the server does); only a capital Y gives channel 2.
        {"북측사면B\\Point_A\\앵커경사계\\앵커_B03Y\\", "B2211032"},
        {"북측사면B\\Point_A\\앵커경사계\\앵커_B03y\\", "B2211031"},
        // Numbers of 100 or more keep all their digits.
        {"북측사면B\\Point_Z\\백오십계\\긴번호_B104\\", "B1501231041"},
    };
    // Even when a part is not found, the call succeeds and the missing part is written as '?' or
    // zeros.
    for (const Case& c : cases) {
        EXPECT_TRUE(w->SensorCodeFromPath(u8(c.path))) << c.path;
        EXPECT_EQ(w->CurrentSensorCode, u8(c.code)) << c.path;
    }
}

TEST_F(ChartViewEditedInstallation, ChoosingATypeThatNoNodeBearsLeavesTheTreeCollapsed)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    // One node is expanded and one is checked, so the type choice has something to collapse and
    // clear.
    node(w, 4)->setExpanded(true);
    w->RzCheckTree1->changeState(node(w, 24), velmora::widgets::Checked);
    w->RzComboBox1->setCurrentIndex(w->RzComboBox1->findText(u8("층별침하계")));
    emit w->RzComboBox1->activated(w->RzComboBox1->currentIndex());
    // Type 9's presets still apply: a minimum of -10, points of 15, and points not shown.
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("-10.0"));
    EXPECT_EQ(w->RzNumericEdit2->text(), QStringLiteral("15"));
    EXPECT_FALSE(w->CheckBox1->isChecked());
    // No node bears type 9, so every node is collapsed, including node 4, which was expanded
    // above. Every mark returns to its starting state.
    for (int n = 0; n < 32; ++n) {
        EXPECT_FALSE(node(w, n)->isExpanded()) << n;
        EXPECT_EQ(CheckTree::stateIndex(node(w, n)), n < 4 ? 0 : 1) << n;
    }
}

TEST_F(ChartViewEditedInstallation, ASensorOfAFourthAreaLetterBindsNothing)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    w->RzCheckTree1->changeState(node(w, 29), velmora::widgets::Checked);
    // The check itself is accepted and resolves a D code.
    EXPECT_EQ(CheckTree::stateIndex(node(w, 29)), velmora::widgets::Checked);
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("D0211011"));
    // SeriesByArea can hold null entries, hence the null test. There is no series for letter D to
    // activate.
    for (const auto& area : w->SeriesByArea)
        for (const velmora::chart::TimeSeries* s : area)
            EXPECT_FALSE(s && s->active());
}

TEST_F(ChartViewEditedInstallation, PeriodViewIncludesMidnightAfterTheEndDayAndAllReadingsComeBack)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    velmora::data::Query* c = areaQuery(w, "C");
    // The full count of area C is kept so that showing everything can be checked against it below.
    const int all = c->recordCount();
    w->RzCheckTree1->changeState(node(w, 26), velmora::widgets::Checked);
    w->RzCheckTree1->changeState(node(w, 7), velmora::widgets::Checked);
    ASSERT_TRUE(seriesOf(w, QStringLiteral("B0311011"))->active());

    // The times of day are ignored. The query starts at 00:00 of 10 March and ends at 00:00 of 12
    // March inclusive, so 9 March 23:50 and 12 March 00:10 fall outside.
    w->RzDateTimeEdit1->setDateTime(QDateTime(QDate(2020, 3, 10), QTime(13, 20)));
    w->RzDateTimeEdit2->setDateTime(QDateTime(QDate(2020, 3, 11), QTime(9, 0)));
    w->RzButton3->click();
    EXPECT_TRUE(recorder().shown.empty());
    // From 00:00 of the start day up to and including 00:00 after the end day.
    ASSERT_EQ(c->recordCount(), 3);
    QStringList stamps;
    for (c->first(); !c->eof(); c->next())
        stamps << c->asDateTime(u8("날짜")).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    EXPECT_EQ(stamps, (QStringList{"2020-03-10 00:00", "2020-03-11 23:50", "2020-03-12 00:00"}));
    // Areas A and B have no readings in 2020, so their queries come back empty.
    EXPECT_EQ(areaQuery(w, "A")->recordCount(), 0);
    EXPECT_EQ(areaQuery(w, "B")->recordCount(), 0);
    // Every mark cleared, every series unbound and hidden.
    for (int n = 4; n < 32; ++n)
        EXPECT_EQ(CheckTree::stateIndex(node(w, n)), velmora::widgets::Unchecked) << n;
    const velmora::chart::TimeSeries* strain = seriesOf(w, QStringLiteral("B0311011"));
    EXPECT_FALSE(strain->bound());
    EXPECT_FALSE(strain->active());
    EXPECT_FALSE(strain->showInLegend());

    // Showing everything reopens each area with all its readings.
    w->RzButton4->click();
    EXPECT_EQ(c->recordCount(), all);
    EXPECT_GT(areaQuery(w, "B")->recordCount(), 1000);
}

TEST_F(ChartViewTest, PeriodViewWithTheStartAfterTheEndOpensEveryAreaEmpty)
{
    connect();
    TFChartView* w = open();
    w->RzCheckTree1->changeState(node(w, 4), velmora::widgets::Checked);
    // The start falls after the end, so no reading can fall in the period.
    w->RzDateTimeEdit1->setDate(QDate::currentDate());
    w->RzDateTimeEdit2->setDate(QDate::currentDate().addDays(-3));
    w->RzButton3->click();
    for (const char* letter : {"A", "B", "C"}) {
        // Each area's query is still opened, with no records.
        EXPECT_TRUE(areaQuery(w, letter)->active()) << letter;
        EXPECT_EQ(areaQuery(w, letter)->recordCount(), 0) << letter;
    }
    for (int n = 4; n < 32; ++n)
        EXPECT_EQ(CheckTree::stateIndex(node(w, n)), velmora::widgets::Unchecked) << n;
    for (const auto& area : w->SeriesByArea)
        for (const velmora::chart::TimeSeries* s : area)
            if (s) {
                EXPECT_FALSE(s->active() || s->bound()) << s->title().toStdString();
            }
}

// --- Set-up without a connection or with a failing database ---------------------------

TEST_F(ChartViewTest, NeverConnectedTheAreaNamesFailAndTheSetUpEndsThere)
{
    // Without any connection, the step that loads area names raises one error box and set-up stops
    // there.
    TFChartView* w = open();
    EXPECT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(areaQuery(w, "A"), nullptr);
    // Steps after the area names did not run: the layout's values stay.
    EXPECT_EQ(w->ChartTool4->start(), 2.5);
    // The settings file is not created, because the chart range is written only by a later step.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(ChartViewTest, DisconnectedSetUpSaysSoAndStillSetsPeriodBandAndAxes)
{
    connect();
    // The connections are closed after connect(), so set-up finds them closed.
    site.SensorIDConnection->close();
    site.DBConnection->close();
    site.RawDBConnection->close();
    TFChartView* w = open();
    // Exactly one message is shown, the one saying there is no connection.
    EXPECT_EQ(recorder().messages(), QStringList{u8(notConnected)});
    EXPECT_TRUE(recorder().errors().isEmpty());
    // The area names still load: their query opens its connection.
    EXPECT_EQ(node(w, 26)->text(0), u8("2단면"));
    EXPECT_EQ(areaQuery(w, "A"), nullptr);
    EXPECT_FALSE(w->kbmMemTable1->active());
    EXPECT_EQ(w->RzComboBox1->count(), 0);
    // The period, limit band and axis steps still run: the dates, a limit of 2 with its band, and
    // the layout's ±25 on the axis.
    EXPECT_EQ(w->RzDateTimeEdit1->date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(w->RzNumericEdit1->text(), QStringLiteral("2"));
    EXPECT_EQ(w->ChartTool4->end(), -2.0);
    // The layout's edits reach the axis without a refusal.
    EXPECT_EQ(w->DBChart1->model().leftAxis().minimum(), -25.0);
    EXPECT_EQ(w->DBChart1->model().leftAxis().maximum(), 25.0);

    // Closing writes ChartRange from the edits as they stand.
    w->RzSpinEdit5->setValue(90);
    close(w);
    EXPECT_EQ(savedChartRange(), (QStringList{QStringLiteral("25"), QStringLiteral("-25"), QStringLiteral("90")}));
}

TEST_F(ChartViewTest, ProgramEndWithTheWindowOpenWritesNoChartRange)
{
    connect();
    TFChartView* w = open();
    w->RzSpinEdit4->setValue(50);
    w->RzSpinEdit5->setValue(90);
    // The window is taken out of the fixture's window list before being deleted here, which
    // bypasses close().
    std::erase(windows, w);
    delete w;  // as the program's end destroys it, without the close step
    // What set-up wrote stays: the defaults.
    EXPECT_EQ(savedChartRange(), (QStringList{QStringLiteral("24"), QStringLiteral("-24"), QStringLiteral("60")}));
}

TEST_F(ChartViewTest, SavedChartRangeReachesTheEditsAndTheClosedWindowSavesTheCurrentOnes)
{
    {
        // The writer is scoped so it is gone before the window reads the file.
        velmora::IniFile ini;
        ini.writeString(QStringLiteral("ChartRange"), QStringLiteral("VMax"), QStringLiteral("30"));
        ini.writeString(QStringLiteral("ChartRange"), QStringLiteral("VMin"), QStringLiteral("-7.5"));
        ini.writeString(QStringLiteral("ChartRange"), QStringLiteral("MTime"), QStringLiteral("120"));
    }
    connect();
    TFChartView* w = open();
    // The type presets replace the saved range at set-up; what is saved at close
    // is what the edits show then.
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("2.0"));
    w->RzSpinEdit3->setValue(-3.25);
    w->RzSpinEdit4->setValue(7);
    w->RzSpinEdit5->setValue(1441);
    close(w);
    // VMin is written rounded to one decimal, so -3.25 becomes -3.3. VMax is written as "7", with
    // no trailing ".0".
    EXPECT_EQ(savedChartRange(), (QStringList{QStringLiteral("7"), QStringLiteral("-3.3"), QStringLiteral("1441")}));
}

TEST_F(ChartViewTest, FailingTypeListKeepsTheSavedRangeAndAMissingSpanReadsSixty)
{
    EditedInstallation noCount([](velmora::test::SampleData& d) {
        // Renaming the Count column makes the type-list query fail during set-up.
        d.exec("Sensor_ID", "ALTER TABLE Sensor_Type RENAME COLUMN Count TO Installed;");
    });
    {
        velmora::IniFile ini;
        ini.writeString(QStringLiteral("ChartRange"), QStringLiteral("VMax"), QStringLiteral("30"));
        ini.writeString(QStringLiteral("ChartRange"), QStringLiteral("VMin"), QStringLiteral("-7.5"));
    }
    connect(site, *noCount.server);
    TFChartView* w = open();
    // The window's words, and beneath them the cause.
    ASSERT_EQ(recorder().messages().size(), 1);
    EXPECT_TRUE(recorder().messages()[0].startsWith(u8(setUpFailed) + QStringLiteral("\n")));
    // The cause beneath the message names the missing column.
    EXPECT_TRUE(recorder().messages()[0].contains(QStringLiteral("Count"))) << recorder().messages()[0].toStdString();
    // Everything before the type list stands; the saved range stays in force.
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 41);
    // The type presets never run, so the saved VMin and VMax stay. MTime was not saved, so it
    // reads 60.
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("-7.5"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("30.0"));
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("60"));
    EXPECT_EQ(w->DBChart1->model().leftAxis().minimum(), -7.5);
    EXPECT_EQ(w->DBChart1->model().leftAxis().maximum(), 30.0);
    EXPECT_EQ(w->RzComboBox1->count(), 0);
    // The band comes from a limit of 2, as in the disconnected set-up.
    EXPECT_EQ(w->ChartTool4->start(), 2.0);
}

TEST_F(ChartViewTest, FailingAreaTableKeepsTheQueriesOfTheAreasBeforeIt)
{
    // Without Area_B's table, set-up fails at area B. Area A's query is opened before that, and
    // area C's is never created.
    EditedInstallation noB([](velmora::test::SampleData& d) { d.exec("ST_Data", "DROP TABLE Area_B;"); });
    connect(site, *noB.server);
    TFChartView* w = open();
    EXPECT_EQ(recorder().messages(), QStringList{u8(setUpFailed) + QStringLiteral("\nInvalid object name 'Area_B'.")});
    ASSERT_NE(areaQuery(w, "A"), nullptr);
    EXPECT_TRUE(areaQuery(w, "A")->active());
    EXPECT_EQ(areaQuery(w, "C"), nullptr);
    // The index comes after the area queries, so it stays empty. The period and the axis steps run
    // all the same.
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 0);
    EXPECT_EQ(w->RzDateTimeEdit2->date(), QDate::currentDate());
    EXPECT_EQ(w->DBChart1->model().leftAxis().maximum(), 25.0);
    // The commands reopen what exists: area A, then area B's table is still
    // missing (the standard error box), and the missing area C is passed over.
    w->RzButton4->click();
    EXPECT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(areaQuery(w, "A")->active());
}

// The settings file cannot be written at set-up (the chart range is stored
// when it is missing): the same words, and the file and the system's reason
// beneath them.
TEST_F(ChartViewTest, AnUnwritableSettingsFileIsNamedBeneathTheSetUpMessage)
{
    connect();
    // The location is saved first and restored right after open(), so later tests use the usual
    // file.
    const QString kept = velmora::IniFile::fileLocation();
    // /dev/null is not a directory, so writing the file fails with the system's "Not a directory".
    velmora::IniFile::setFileLocation(QStringLiteral("/dev/null/VelmoraClient.INI"));
    open();
    velmora::IniFile::setFileLocation(kept);
    ASSERT_EQ(recorder().messages().size(), 1);
    const QString shown = recorder().messages()[0];
    EXPECT_TRUE(shown.startsWith(u8(setUpFailed) + QStringLiteral("\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("VelmoraClient.INI"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Not a directory"))) << shown.toStdString();
}

// A period view whose first area fails part-way (a value the server cannot
// convert): the server's message, and no series of the sensors it unchecked
// is left bound, drawn or in the legend.
TEST_F(ChartViewTest, AFailedPeriodViewLeavesNoSeriesInTheLegend)
{
    // An empty edit still gives a separate installation, whose readings this test can change
    // mid-way.
    EditedInstallation installation([](velmora::test::SampleData&) {});
    connect(site, *installation.server);
    TFChartView* w = open();
    ASSERT_TRUE(recorder().shown.empty()) << recorder().messages().join('|').toStdString();
    w->RzCheckTree1->changeState(node(w, 7), velmora::widgets::Checked);
    const velmora::chart::TimeSeries* strain = seriesOf(w, QStringLiteral("B0311011"));
    ASSERT_TRUE(strain->active() && strain->showInLegend());

    // Meanwhile a reading of area A becomes one the server cannot send.
    installation.data.exec("ST_Data", "UPDATE Area_A SET A2011011 = 'not a number' WHERE rowid % 50 = 0;");

    w->RzDateTimeEdit1->setDate(QDate::currentDate().addDays(-20));
    w->RzDateTimeEdit2->setDate(QDate::currentDate());
    w->RzButton3->click();
    // The failure shows as one error box with the server's text.
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains(QStringLiteral("Error converting data type nvarchar to float.")))
        << recorder().errors()[0].toStdString();
    // The sensor checked earlier ends unchecked, and no series is left bound, drawn or in the
    // legend.
    EXPECT_EQ(CheckTree::stateIndex(node(w, 7)), velmora::widgets::Unchecked);
    for (const auto& area : w->SeriesByArea)
        for (const velmora::chart::TimeSeries* s : area)
            if (s) {
                EXPECT_FALSE(s->bound() || s->active() || s->showInLegend()) << s->title().toStdString();
            }
}

TEST_F(ChartViewTest, EmptyTypeListStillAppliesPresetsOnceFromNoRow)
{
    // With every type's count at 0, both type lists come out empty.
    EditedInstallation none([](velmora::test::SampleData& d) { d.exec("Sensor_ID", "UPDATE Sensor_Type SET Count=0;"); });
    connect(site, *none.server);
    TFChartView* w = open();
    EXPECT_TRUE(recorder().shown.empty());
    EXPECT_EQ(w->RzComboBox1->count(), 0);
    EXPECT_EQ(w->RzComboBox2->count(), 0);
    // The presets are still applied, from no row: zeros, an empty unit in the axis title, and a
    // limit of 0.
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("0"));
    EXPECT_EQ(w->DBChart1->model().leftAxis().title(), QStringLiteral("Value()"));
    EXPECT_EQ(site.Limit, 0.0);
}

TEST_F(ChartViewTest, TwoWindowsShareNothingButTheSite)
{
    connect();
    TFChartView* first = open();
    TFChartView* second = open();
    // Each window has its own area queries and its own series objects.
    EXPECT_NE(areaQuery(first, "B"), areaQuery(second, "B"));
    EXPECT_EQ(second->kbmMemTable1->rowCount(), 41);
    EXPECT_NE(seriesOf(first, QStringLiteral("B0311011")), seriesOf(second, QStringLiteral("B0311011")));

    first->RzCheckTree1->changeState(node(first, 7), velmora::widgets::Checked);
    EXPECT_TRUE(seriesOf(first, QStringLiteral("B0311011"))->active());
    EXPECT_FALSE(seriesOf(second, QStringLiteral("B0311011"))->active());
    // The second window's show-all command leaves the first window's series bound and its mark in
    // place.
    second->RzButton4->click();
    EXPECT_TRUE(seriesOf(first, QStringLiteral("B0311011"))->bound());
    EXPECT_EQ(CheckTree::stateIndex(node(first, 7)), velmora::widgets::Checked);
    // Closing the second window leaves the first window's query open and its index intact.
    close(second);
    EXPECT_TRUE(areaQuery(first, "B")->active());
    EXPECT_EQ(first->kbmMemTable1->rowCount(), 41);
}
