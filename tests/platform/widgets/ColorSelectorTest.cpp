/*
 * Checks the colour drop-down: a palette of forty swatch buttons plus Automatic and More Colors...
 * entries, and a starting selection of winInactiveCaption. Setting a colour from code raises no
 * colorPicked, while a swatch click or a menu choice does. More Colors asks the recorded prompt
 * service, opening it on the current selection, and a cancelled answer leaves everything as it
 * was.
 */
#include "platform/widgets/ColorSelector.h"

#include "support/RecordingPrompts.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::recorder;
using velmora::widgets::ColorSelector;

namespace {

// Finds a drop-down entry by its exact text, or null when none has it, so the ASSERT_NE checks
// guard the later trigger calls.
QAction* action(ColorSelector& selector, const QString& text)
{
    for (QAction* a : selector.dropDown()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

TEST(ColorSelector, OffersAutomaticFortyColoursAndMore)
{
    ColorSelector selector;
    ASSERT_NE(action(selector, "Automatic"), nullptr);
    ASSERT_NE(action(selector, "More Colors..."), nullptr);
    EXPECT_EQ(selector.dropDown()->findChildren<QToolButton*>().size(), 40);
    EXPECT_EQ(ColorSelector::paletteColors()[0], winBlack);
    EXPECT_EQ(ColorSelector::paletteColors()[16], winRgb(255, 0, 0));
    EXPECT_EQ(ColorSelector::paletteColorName(16), "Red");
    EXPECT_EQ(ColorSelector::paletteColors()[39], winWhite);
    EXPECT_EQ(selector.selectedColor(), winInactiveCaption);
}

TEST(ColorSelector, OnlyAUsersPickRaisesTheEvent)
{
    ColorSelector selector;
    std::vector<WinColor> picked;
    QObject::connect(&selector, &ColorSelector::colorPicked, [&](WinColor c) { picked.push_back(c); });

    selector.setSelectedColor(0x00123456);  // from code
    EXPECT_EQ(selector.selectedColor(), 0x00123456);
    EXPECT_TRUE(picked.empty());

    auto* red = selector.dropDown()->findChild<QToolButton*>("swatch16");
    ASSERT_NE(red, nullptr);
    QTest::mouseClick(red, Qt::LeftButton);
    action(selector, "Automatic")->trigger();
    // Swatch 16 is winRgb(255, 0, 0) and arrives as 0x000000FF, so red sits in the low byte of a
    // WinColor; Automatic then picks winBlack.
    EXPECT_EQ(picked, std::vector<WinColor>({0x000000FF, winBlack}));
    EXPECT_EQ(selector.selectedColor(), winBlack);
}

TEST(ColorSelector, MoreColorsGoesThroughThePromptService)
{
    ColorSelector selector;
    selector.setSelectedColor(winRgb(10, 20, 30));
    std::vector<WinColor> picked;
    QObject::connect(&selector, &ColorSelector::colorPicked, [&](WinColor c) { picked.push_back(c); });

    // The recorder answers the two prompts in turn: first with QColor(1, 2, 3), then with no
    // colour, as a cancel.
    recorder().colorAnswers = {QColor(1, 2, 3), std::nullopt};
    action(selector, "More Colors...")->trigger();
    EXPECT_EQ(recorder().colorRequests, std::vector<QColor>({QColor(10, 20, 30)}));  // opened on the selection
    // QColor(1, 2, 3) becomes 0x00030201: red in the low byte and blue in the third, as with the
    // red swatch.
    EXPECT_EQ(picked, std::vector<WinColor>({0x00030201}));
    EXPECT_EQ(selector.selectedColor(), 0x00030201);

    action(selector, "More Colors...")->trigger();  // cancelled: nothing picked
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_EQ(selector.selectedColor(), 0x00030201);
}
