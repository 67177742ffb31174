/*
 * Drives a ToolPanelTab with two panels through clicks and code. Only one panel is out at a time,
 * and it fills the area beside the tab strip below a caption of ToolPanel::captionHeight. The
 * slidOut signal carries the index and panel only when a click brings out a different panel.
 */
#include "platform/widgets/ToolPanelTab.h"

#include <QTest>
#include <gtest/gtest.h>

using velmora::widgets::ToolPanel;
using velmora::widgets::ToolPanelTab;

TEST(ToolPanelTab, OnePanelOutAtATimeAndTheSlideOutEvent)
{
    ToolPanelTab tab;
    ToolPanel* sensors = tab.addPanel(QStringLiteral("센서정보"), 1);
    ToolPanel* controls = tab.addPanel(QStringLiteral("챠트 콘트롤"), 2);
    std::vector<std::pair<int, ToolPanel*>> slid;
    QObject::connect(&tab, &ToolPanelTab::slidOut, [&](int index, ToolPanel* p) { slid.emplace_back(index, p); });
    tab.resize(237, 600);
    tab.show();

    EXPECT_EQ(tab.width(), 237);
    EXPECT_EQ(tab.openPanel(), sensors);
    EXPECT_TRUE(sensors->isVisible());
    EXPECT_FALSE(controls->isVisible());
    // The open panel starts 27 pixels in, right of the tab strip, and takes the rest of the width:
    // 237 - 27 = 210, at full height.
    EXPECT_EQ(sensors->geometry(), QRect(27, 0, 210, 600));
    EXPECT_EQ(sensors->contentsRect().top(), ToolPanel::captionHeight);
    EXPECT_EQ(controls->caption(), QStringLiteral("챠트 콘트롤"));
    EXPECT_EQ(controls->tag(), 2);
    EXPECT_LT(tab.tabRect(0).bottom(), tab.tabRect(1).top());

    QTest::mouseClick(&tab, Qt::LeftButton, {}, tab.tabRect(1).center());
    ASSERT_EQ(slid.size(), 1u);
    EXPECT_EQ(slid[0], std::make_pair(1, controls));
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(sensors->isVisible());
    EXPECT_EQ(controls->geometry(), QRect(27, 0, 210, 600));

    // Neither a click on the tab already out nor setOpenIndex from code emits slidOut, yet
    // setOpenIndex still changes the open panel.
    QTest::mouseClick(&tab, Qt::LeftButton, {}, tab.tabRect(1).center());  // already out
    tab.setOpenIndex(0);                                                     // from code
    EXPECT_EQ(slid.size(), 1u);
    EXPECT_EQ(tab.openPanel(), sensors);
}
