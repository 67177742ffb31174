// The displacement window's set-up and base date: its layout, what opening
// it does with and without a connection, and how the base date is kept.

#include "SumChartFixture.h"

#include "platform/chart/ChartModel.h"
#include "platform/widgets/GroupBar.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

using velmora::test::HoleInstallation;
using velmora::test::recorder;

namespace {

class SumChartWindow : public velmora::test::SumChartFixture {};

const QString notConnected = QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다.");
const QString notLoggedIn = QStringLiteral("로그인 되어 있지 않습니다.");

} // namespace

// What the user sees of the window: its captions, the controls' ranges and
// the chart's axes, the sizes of its panes.
TEST_F(SumChartWindow, LayoutShowsTheCaptionsRangesAndAxes)
{
    area.resize(1280, 900);
    area.show();
    TFSumChartView* w = open();
    recorder().clear();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("지중경사계 변위 챠트"));
    EXPECT_EQ(w->size(), QSize(1000, 800));
    const std::pair<const char*, const char*> captions[] = {
        {"Label12", "지중경사계:"}, {"Label4", "시작날짜:"},   {"Label5", "끝날짜:"},   {"Label10", "기준날짜:"},
        {"RzRadioButton6", "단순변위"}, {"RzRadioButton7", "누적변위"}, {"RzRadioButton4", "X"},
        {"RzRadioButton5", "Y"},     {"RzRadioButton9", "X,Y"},    {"Button6", "데이터 보기"}, {"Button1", "축소"},
        {"Button2", "확대"},         {"Button3", "축소"},         {"Button4", "확대"},      {"RzButton7", "적용"},
        {"Button5", "챠트 프린트"},  {"Button7", "챠트 출력"},    {"RzButton2", "엑셀 저장"}, {"RzButton1", "닫기"},
        {"RzGroup1", "대상 선택"},   {"RzGroup2", "챠트 콘트롤"},
    };
    for (auto [name, text] : captions) {
        QObject* o = w->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->property("text").toString(), QString::fromUtf8(text)) << name;
    }
    const std::pair<QGroupBox*, const char*> boxes[] = {{w->RzGroupBox1, "데이터 보기 구분"}, {w->RzGroupBox2, "선택 축"},
                                                        {w->RzGroupBox3, "심도축"},         {w->RzGroupBox4, "변위축"},
                                                        {w->RzGroupBox5, "제한선 콘트롤"}};
    for (auto [box, title] : boxes)
        EXPECT_EQ(box->title(), QString::fromUtf8(title));
    EXPECT_EQ(w->ComboBox2->count(), 1);
    EXPECT_EQ(w->ComboBox2->currentText(), QStringLiteral("지중경사[00~68] XY"));
    EXPECT_TRUE(w->Label23->text().startsWith(QStringLiteral("※ 챠트에서의 제한 값은 누적 변위 제한 값이며")));
    EXPECT_TRUE(w->Label23->wordWrap());

    // Ranges of the spin edits: values outside are limited.
    const struct {
        velmora::widgets::SpinEdit* edit;
        double min, max;
    } ranges[] = {{w->AdvSpinEdit1, -99, 0}, {w->AdvSpinEdit2, -100, -2}, {w->AdvSpinEdit3, -1900, 2000},
                  {w->AdvSpinEdit4, -2000, 1900}};
    for (const auto& r : ranges) {
        EXPECT_EQ(r.edit->minimum(), r.min);
        EXPECT_EQ(r.edit->maximum(), r.max);
        EXPECT_EQ(r.edit->singleStep(), 0.5);
        EXPECT_EQ(r.edit->decimals(), 1);
    }

    const velmora::chart::ChartModel& m = w->Chart1->model();
    EXPECT_EQ(m.title(), QStringLiteral("변위 그래프"));
    EXPECT_FALSE(const_cast<velmora::chart::ChartModel&>(m).bottomAxis().visible());
    EXPECT_EQ(w->CustomAxis0->title(), QStringLiteral("A-B(X) 변위(mm)"));
    EXPECT_EQ(w->CustomAxis1->title(), QStringLiteral("C-D(Y) 변위(mm)"));
    EXPECT_EQ(w->CustomAxis1->startPercent(), 53.0);
    EXPECT_EQ(w->CustomAxis0->minimum(), -50.0);
    EXPECT_EQ(w->CustomAxis0->maximum(), 50.0);
    EXPECT_EQ(const_cast<velmora::chart::ChartModel&>(m).leftAxis().title(), QStringLiteral("심도(m)"));

    // The panes: the group bar 209 wide, the chart pane 44 % of the rest.
    EXPECT_EQ(w->RzGroupBar1->width(), 209);
    const QList<int> panes = w->RzSplitter1->sizes();
    ASSERT_EQ(panes.size(), 2);
    EXPECT_NEAR(double(panes[0]) / (panes[0] + panes[1]), 0.44, 0.03);
    EXPECT_TRUE(w->RzGroupBar1->isOpen(0));
    EXPECT_TRUE(w->RzGroupBar1->isOpen(1));
    // Every control of the bar fits in it.
    for (QWidget* c : {static_cast<QWidget*>(w->Button6), static_cast<QWidget*>(w->Button7)})
        EXPECT_LE(c->mapTo(w->RzGroupBar1, QPoint(c->width(), c->height())).y(), w->RzGroupBar1->height());
}

// Opened without a connection: the creation's message, then the hole
// choice's own; the depth controls are set all the same, while the limit
// edits and bands keep what the layout holds.
TEST_F(SumChartWindow, OpeningWithoutAConnectionShowsTwoMessages)
{
    site.VLimitX = 3.0;
    TFSumChartView* w = open();
    EXPECT_EQ(recorder().messages(), (QStringList{notConnected, notLoggedIn}));
    EXPECT_TRUE(recorder().errors().isEmpty());
    EXPECT_EQ(w->AdvSpinEdit1->value(), 0.0);
    EXPECT_EQ(w->AdvSpinEdit2->value(), -70.0);
    velmora::chart::Axis& depth = w->Chart1->model().leftAxis();
    EXPECT_EQ(depth.minimum(), -71.0);
    EXPECT_EQ(depth.maximum(), 0.0);
    EXPECT_EQ(w->RzNumericEdit1->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ChartTool1->start(), -5.0);
    EXPECT_EQ(w->ChartTool1->end(), 5.0);
    EXPECT_EQ(w->AdvSpinEdit3->value(), 50.0);
    EXPECT_EQ(w->ComboBox1->count(), 0);
    EXPECT_EQ(w->DateTimePicker1->date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(w->DateTimePicker2->date(), QDate::currentDate());

    // Logged in once, but the connection is closed now.
    recorder().clear();
    site.DBReady = true;
    TFSumChartView* second = new TFSumChartView(site, &area);
    second->create();
    EXPECT_EQ(recorder().messages(), (QStringList{notConnected, notConnected}));
}

// After a few status boards the 800-pixel-high window would cascade below
// the workspace, its "엑셀 저장" and "닫기" out of reach: it starts the
// cascade again at the top left instead, wholly inside.
TEST_F(SumChartWindow, OpensWhollyInsideTheWorkspaceAfterOtherWindows)
{
    area.resize(1280, 900);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    for (int i = 0; i < 6; ++i) {
        auto* board = new ChildForm(&area, QStringLiteral("FStatus"));  // the boards' frame and size
        board->resize(825, 430);
        board->create();
    }
    TFSumChartView* w = open();
    recorder().clear();
    const QRect workspace = area.viewport()->rect();
    ASSERT_EQ(w->size(), QSize(1000, 800));
    EXPECT_TRUE(workspace.contains(w->geometry())) << w->geometry().bottom() << " below " << workspace.bottom();
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    for (QPushButton* b : {w->RzButton2, w->RzButton1}) {
        const QPoint corner = b->mapTo(area.viewport(), b->rect().bottomRight());
        EXPECT_TRUE(workspace.contains(corner)) << b->text().toStdString();
    }
}

// Opened connected with no base date stored: the list holds every reading
// time (one at 00:00:00 as its date alone), its first entry is stored and
// chosen; the depth axis runs to one metre below the bottom; the limits come
// from the site; the axis mode is X.
TEST_F(SumChartWindow, SetUpFillsTheBaseDateListAndStoresTheFirstEntry)
{
    site.VLimitX = 3.25;
    site.VLimitY = -1.5;
    connect();
    TFSumChartView* w = open();
    EXPECT_TRUE(recorder().shown.empty());
    ASSERT_EQ(w->ComboBox1->count(), HoleInstallation::timeCount());
    EXPECT_EQ(w->ComboBox1->itemText(0), QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(w->ComboBox1->itemText(1), QStringLiteral("2026-03-10"));
    EXPECT_EQ(w->ComboBox1->itemText(3), QStringLiteral("2026-03-10 12:34:56"));
    EXPECT_EQ(storedBaseDate(), QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(w->BaseDate, QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("2026-03-09 23:50:00"));

    velmora::chart::Axis& depth = w->Chart1->model().leftAxis();
    EXPECT_EQ(depth.minimum(), -71.0);
    EXPECT_EQ(depth.maximum(), 0.0);

    EXPECT_EQ(w->RzNumericEdit1->text(), QStringLiteral("3.25"));
    EXPECT_EQ(w->RzNumericEdit2->text(), QStringLiteral("-1.5"));
    EXPECT_EQ(w->ChartTool1->start(), 3.25);
    EXPECT_EQ(w->ChartTool1->end(), -3.25);
    EXPECT_EQ(w->ChartTool2->start(), -1.5);
    EXPECT_EQ(w->ChartTool2->end(), 1.5);
    // Mode X: only the X axis and its band, only the X limit editable.
    EXPECT_TRUE(w->RzRadioButton4->isChecked());
    EXPECT_TRUE(w->CustomAxis0->visible());
    EXPECT_FALSE(w->CustomAxis1->visible());
    EXPECT_TRUE(w->ChartTool1->active());
    EXPECT_FALSE(w->ChartTool2->active());
    EXPECT_EQ(w->CustomAxis0->endPercent(), 100.0);
    EXPECT_TRUE(w->RzNumericEdit1->isEnabled());
    EXPECT_FALSE(w->RzNumericEdit2->isEnabled());
    EXPECT_FALSE(w->RzRadioButton2->isEnabled());
    EXPECT_EQ(velmora::longTimeFormat(), QStringLiteral("hh:nn:ss"));
}

// The first window of a run, under a long time format other than
// "hh:nn:ss": the default base date is stored as the list writes it, and the
// box shows it. A base date stored in another time form (as the first window
// of a run once wrote it) selects the entry of its time; the load uses that
// time. The one at 06:00 is a row of the loaded day, so that row is all 0.
TEST_F(SumChartWindow, TheBaseDateBoxShowsTheBaseDateTheLoadUses)
{
    velmora::setLongTimeFormat(QStringLiteral("AMPM h:nn:ss"));
    connect();
    TFSumChartView* w = open();
    EXPECT_EQ(storedBaseDate(), QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(w->BaseDate, QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(w->ComboBox1->itemText(0), QStringLiteral("2026-03-09 23:50:00"));
    EXPECT_EQ(velmora::longTimeFormat(), QStringLiteral("hh:nn:ss"));
    load(w, HoleInstallation::StartDay, HoleInstallation::StartDay);
    ASSERT_EQ(w->kbmMemTable1->rowCount(), 3);
    EXPECT_NEAR(w->kbmMemTable1->columns[1].floats[0], HoleInstallation::reading(1, 0) - HoleInstallation::reading(0, 0), 1e-9);
    w->close();

    const struct {
        const char* stored;
        const char* shown;
        int zeroRow;  // the loaded row that is the base row, -1: none
    } cases[] = {
        {"2026-03-10 오전 6:00:00", "2026-03-10 06:00:00", 1},
        {"2026-03-10 오후 12:34:56", "2026-03-10 12:34:56", 2},
        {"2026-03-09 PM 11:50:00", "2026-03-09 23:50:00", -1},
        {"2026-03-10 6:00 am", "2026-03-10 06:00:00", 1},
        {"2026-03-10", "2026-03-10", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        storeBaseDate(QString::fromUtf8(c.stored));
        w = open();
        EXPECT_EQ(w->ComboBox1->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(w->BaseDate, QString::fromUtf8(c.shown));
        load(w, HoleInstallation::StartDay, HoleInstallation::StartDay);
        ASSERT_EQ(w->kbmMemTable1->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(w->kbmMemTable1->columns[1].floats[std::size_t(row)] == 0.0, row == c.zeroRow) << row;
        w->close();
    }
    EXPECT_TRUE(recorder().shown.empty());
}

// A base date that is no date (an ini file edited by hand) selects nothing;
// the server refuses it as SQL Server does, and the load ends in the error
// box with the server's words instead of showing the raw readings.
TEST_F(SumChartWindow, ABaseDateThatIsNoDateIsRefusedByTheServer)
{
    storeBaseDate(QStringLiteral("abc"));
    connect();
    TFSumChartView* w = open();
    EXPECT_EQ(w->BaseDate, QStringLiteral("abc"));
    EXPECT_EQ(w->ComboBox1->currentIndex(), -1);
    recorder().clear();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    ASSERT_EQ(recorder().shown.size(), 1u);
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains(
        QStringLiteral("Conversion failed when converting date and/or time from character string.")))
        << recorder().errors()[0].toStdString();
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 0);
    EXPECT_TRUE(w->XSeries.empty());
}

// An empty Area_A: the list stays empty and the base date becomes the empty
// text, stored when nothing was stored; a base date stored before stays, in
// the file and in the window, with nothing selected.
TEST_F(SumChartWindow, EmptyReadingsTableLeavesTheListEmpty)
{
    hole.exec(QStringLiteral("ST_Data"), QStringLiteral("DELETE FROM Area_A;"));
    connect();
    TFSumChartView* w = open();
    EXPECT_EQ(w->ComboBox1->count(), 0);
    EXPECT_EQ(w->BaseDate, QString());
    EXPECT_EQ(storedBaseDate(), QStringLiteral(""));
    EXPECT_FALSE(storedBaseDate().isNull());
    w->close();

    storeBaseDate(QStringLiteral("2026-03-10 06:00:00"));
    w = open();
    EXPECT_EQ(w->BaseDate, QStringLiteral("2026-03-10 06:00:00"));
    EXPECT_EQ(storedBaseDate(), QStringLiteral("2026-03-10 06:00:00"));
    EXPECT_EQ(w->ComboBox1->currentIndex(), -1);
    EXPECT_TRUE(recorder().shown.empty());
}

// Picking a base date changes the base date and the ini file, nothing else;
// the next load uses it, and the next window takes it back from the file.
TEST_F(SumChartWindow, PickingABaseDateChangesOnlyTheBaseDate)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    const velmora::data::ResultSet* table = w->kbmMemTable1.get();
    const double before = table->columns[1].floats[0];

    pickBaseDate(w, QStringLiteral("2026-03-10"));
    EXPECT_EQ(w->BaseDate, QStringLiteral("2026-03-10"));
    EXPECT_EQ(storedBaseDate(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(w->kbmMemTable1.get(), table);
    EXPECT_EQ(table->columns[1].floats[0], before);

    w->Button6->click();
    EXPECT_EQ(w->kbmMemTable1->columns[1].floats[0], 0.0);  // the base row itself
    w->close();
    w = open();
    EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("2026-03-10"));
    EXPECT_TRUE(recorder().shown.empty());
}
