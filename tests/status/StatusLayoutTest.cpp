/*
 * Checks the status board's layout and value cells without a server. The board is built on a bare
 * Site, and its TStaticText labels are gathered by class name and compared against the full set of
 * channel names. Sample cells, group boxes and tab pages are then checked for parent, position,
 * geometry and caption. A second test feeds values through ShowSensorValue and then
 * ResetValueCells, checking that only value cells change.
 */
#include "platform/core/Error.h"
#include "shell/Status.h"
#include "site/Site.h"

#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The installation's channels as the board lays them out.
QSet<QString> expectedCells()
{
    QSet<QString> names;
    // Zero-pads the pair number to two digits, so pair 7's two channels are A2011071 and A2011072.
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // 35 pairs of two give 70 A cells; with 8 B03 cells, 28 B08 cells (four suffixes, 0 included)
    // and the five fixed names, the set holds 111, the count checked below.
    for (int nn = 1; nn <= 35; ++nn)
        names << "A2011" + two(nn) + "1" << "A2011" + two(nn) + "2";
    for (int nn = 1; nn <= 8; ++nn)
        names << "B0311" + two(nn) + "1";
    for (int nn = 1; nn <= 7; ++nn)
        for (int c : {1, 2, 3, 0})
            names << "B0811" + two(nn) + QString::number(c);
    names << "B0511011" << "B0511021" << "C0211011" << "C0211012" << "C1411011";
    return names;
}

// Value cells are told apart from other labels by their metaobject class name, so labels such as
// RzLabel2 are left out.
QList<QLabel*> cells(QWidget& board)
{
    QList<QLabel*> out;
    for (QLabel* l : board.findChildren<QLabel*>())
        if (qstrcmp(l->metaObject()->className(), "TStaticText") == 0)
            out << l;
    return out;
}

} // namespace

TEST(StatusBoard, LayoutNamesEveryChannelCell)
{
    velmora::Site site;
    TFStatus board(site, nullptr);
    EXPECT_EQ(board.objectName(), "FStatus");
    EXPECT_EQ(board.windowTitle(), QString::fromUtf8("데이터 수집 상황"));
    const QList<QLabel*> all = cells(board);
    QSet<QString> names;
    for (QLabel* c : all) {
        names << c->objectName();
        EXPECT_EQ(c->size(), QSize(65, 18));
        EXPECT_EQ(c->text(), "0");
        EXPECT_TRUE(c->alignment() & Qt::AlignRight);
    }
    EXPECT_EQ(all.size(), 111);
    EXPECT_EQ(names, expectedCells());

    // Positions are relative to the group box each cell sits in, which is checked through
    // parentWidget.
    struct Place {
        const char* cell;
        const char* box;
        int x, y;
    } places[] = {
        {"A2011011", "AdvGroupBox1", 26, 46},  {"A2011102", "AdvGroupBox1", 699, 71},
        {"A2011352", "AdvGroupBox1", 325, 269}, {"B0311081", "AdvGroupBox2", 563, 46},
        {"B0811010", "AdvGroupBox4", 30, 124}, {"B0811020", "AdvGroupBox4", 100, 124},
        {"B0811073", "AdvGroupBox4", 461, 89}, {"B0511021", "AdvGroupBox3", 13, 90},
        {"C0211012", "AdvGroupBox5", 30, 71},  {"C1411011", "AdvGroupBox6", 19, 56},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.cell);
        auto* c = board.findChild<QLabel*>(p.cell);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->parentWidget()->objectName(), p.box);
        EXPECT_EQ(c->pos(), QPoint(p.x, p.y));
    }

    // The three pages carry their design captions, since no Area rows are read here, and the first
    // page is current.
    auto* pages = board.findChild<QTabWidget*>("RzPageControl1");
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->count(), 3);
    const char* pageNames[] = {"AreaA", "AreaB", "AreaC"};
    const char* captions[] = {"1단면A", "1단면B", "2단면"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), pageNames[i]);
        EXPECT_EQ(pages->tabText(i), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(pages->currentIndex(), 0);
    struct Box {
        const char* name;
        const char* page;
        const char* caption;
        QRect rect;
    } boxes[] = {
        {"AdvGroupBox1", "AreaA", "지중경사계(mm)", {14, 41, 775, 307}},
        {"AdvGroupBox2", "AreaB", "변형률계(σ)", {14, 46, 647, 87}},
        {"AdvGroupBox4", "AreaB", "하중계(t)", {14, 139, 547, 161}},
        {"AdvGroupBox3", "AreaB", "지하수위계(m)", {571, 139, 90, 161}},
        {"AdvGroupBox5", "AreaC", "구조물경사계(mm)", {14, 58, 123, 107}},
        {"AdvGroupBox6", "AreaC", "균열계(mm)", {153, 58, 107, 107}},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        auto* g = board.findChild<QGroupBox*>(b.name);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->title(), QString::fromUtf8(b.caption));
        EXPECT_EQ(g->geometry(), b.rect);
        EXPECT_EQ(g->parentWidget()->objectName(), b.page);
    }
    for (const char* label : {"RzLabel7", "RzLabel2", "RzLabel1"})
        EXPECT_EQ(board.findChild<QLabel*>(label)->text(), "Point_A");
}

TEST(StatusBoard, ShowResetAndPassOver)
{
    velmora::Site site;
    TFStatus board(site, nullptr);
    // A well-formed code with no matching cell is passed over silently, while an ill-formed one
    // such as BXX11012 throws velmora::Error.
    board.ShowSensorValue("B0711011", 1.0);  // no such cell: passed over
    board.ShowSensorValue("B0811012", 12.34567);
    EXPECT_EQ(board.findChild<QLabel*>("B0811012")->text(), "12.346");
    EXPECT_THROW(board.ShowSensorValue("BXX11012", 1.0), velmora::Error);

    // After the reset every value cell reads "0.00", not the "0" it starts with.
    board.ResetValueCells();
    for (QLabel* c : cells(board))
        EXPECT_EQ(c->text(), "0.00");
    // Only the value cells: labels keep their text.
    EXPECT_EQ(board.findChild<QLabel*>("RzLabel2")->text(), "Point_A");
}
