// The child-window frame's place in the cascade: each new window a step
// further down and right, and back at the top left where the next step would
// put a window that fits the workspace past one of its edges.

#include "platform/widgets/ChildForm.h"

#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A window whose set-up gives it its size, as the client's windows do.
class SizedForm : public ChildForm {
public:
    SizedForm(QMdiArea* area, QSize size) : ChildForm(area, QStringLiteral("FSized")), wanted(size) {}

protected:
    void FormCreate() override { resize(wanted); }

private:
    QSize wanted;
};

ChildForm* openChild(QMdiArea& area, QSize size)
{
    auto* w = new SizedForm(&area, size);
    w->create();
    return w;
}

} // namespace

TEST(ChildForm, NewWindowsThatFitStayInsideTheWorkspace)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const QRect workspace = area.viewport()->rect();

    // Small windows cascade a step at a time.
    ChildForm* first = openChild(area, QSize(300, 200));
    ChildForm* second = openChild(area, QSize(300, 200));
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    const int step = second->pos().x();
    EXPECT_GT(step, 0);
    EXPECT_EQ(second->pos(), QPoint(step, step));

    // A tall window whose cascade step would reach below the workspace
    // starts again at the top left, whole and inside.
    openChild(area, QSize(300, 200));
    ChildForm* tall = openChild(area, QSize(400, workspace.height() - step));
    EXPECT_EQ(tall->pos(), QPoint(0, 0));
    EXPECT_TRUE(workspace.contains(tall->geometry())) << tall->geometry().bottom();

    // Likewise at the right edge.
    ChildForm* wide = openChild(area, QSize(workspace.width() - step, 200));
    EXPECT_EQ(wide->pos(), QPoint(0, 0));

    // A window larger than the workspace cannot fit: it keeps its cascade step.
    ChildForm* huge = openChild(area, QSize(workspace.width() + 50, 200));
    EXPECT_EQ(huge->pos(), QPoint(5 * step, 5 * step));
}

TEST(ChildForm, CascadePlaces)
{
    const QSize workspace(800, 600);
    struct Case {
        int others;
        QSize window;
        QPoint place;
    } cases[] = {
        {0, {300, 200}, {0, 0}},         {3, {300, 200}, {75, 75}},      {8, {300, 200}, {0, 0}},
        {9, {300, 200}, {25, 25}},       {3, {400, 525}, {75, 75}},      {3, {400, 526}, {0, 0}},
        {3, {726, 200}, {0, 0}},         {3, {800, 600}, {0, 0}},        {3, {801, 200}, {75, 75}},
        {2, {1000, 800}, {50, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cascadePlace(25, c.others, c.window, workspace), c.place)
            << c.others << " others, " << c.window.width() << 'x' << c.window.height();
}
