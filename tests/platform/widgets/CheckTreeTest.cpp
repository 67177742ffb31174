#include "platform/widgets/CheckTree.h"

#include <QTest>
#include <gtest/gtest.h>

using velmora::widgets::CheckTree;
using namespace velmora::widgets;

namespace {

// A tree shaped like the sensor panel's:
//   A (no box, disabled) > Point (no box) > Hole (no box)
//   B > Point_A > Strain > S1, S2, S3, Note (no box)
//               > Load > L1
// with every event written to a log as "?text=state" (asked) and
// "!text=state" (changed).
class CheckTreeTest : public ::testing::Test {
protected:
    CheckTree tree;
    CheckTree::Node *a, *hole, *b, *point, *strain, *s1, *s2, *s3, *note, *load, *l1;
    QStringList log;
    bool refuseNoBox = true;  // as the chart window does
    QString refuse;           // a node whose change is refused

    void SetUp() override
    {
        a = tree.addNode(nullptr, "A", NoCheckBox);
        hole = tree.addNode(tree.addNode(a, "Point", NoCheckBox), "Hole", NoCheckBox);
        CheckTree::setNodeEnabled(a, false);
        b = tree.addNode(nullptr, "B", Unchecked);
        point = tree.addNode(b, "Point_A", Unchecked);
        strain = tree.addNode(point, "Strain", Unchecked);
        s1 = tree.addNode(strain, "S1", Unchecked);
        s2 = tree.addNode(strain, "S2", Unchecked);
        s3 = tree.addNode(strain, "S3", Unchecked);
        note = tree.addNode(strain, "Note", NoCheckBox);
        load = tree.addNode(point, "Load", Unchecked);
        l1 = tree.addNode(load, "L1", Unchecked);
        QObject::connect(&tree, &CheckTree::stateChanging, [this](QTreeWidgetItem* n, int state, bool& allow) {
            log << QStringLiteral("?%1=%2").arg(n->text(0)).arg(state);
            if ((refuseNoBox && CheckTree::stateIndex(n) == NoCheckBox) || n->text(0) == refuse)
                allow = false;
        });
        QObject::connect(&tree, &CheckTree::stateChange, [this](QTreeWidgetItem* n, int state) {
            log << QStringLiteral("!%1=%2").arg(n->text(0)).arg(state);
        });
    }

    QString states() const
    {
        QString out;
        for (int i = 0; i < tree.nodeCount(); ++i)
            out += QString::number(CheckTree::stateIndex(tree.node(i)));
        return out;
    }
};

} // namespace

TEST_F(CheckTreeTest, CascadeRunsNodeThenDescendantsThenAncestors)
{
    tree.toggle(point);
    EXPECT_EQ(log, QStringList({"?Point_A=2", "!Point_A=2",                        // the node
                                "?Strain=2", "!Strain=2", "?S1=2", "!S1=2", "?S2=2", "!S2=2",
                                "?S3=2", "!S3=2", "?Note=2",                        // refused: no box
                                "?Load=2", "!Load=2", "?L1=2", "!L1=2",             // descendants in tree order
                                "?B=2", "!B=2"}));                                 // ancestors upwards
    // A 0 0 0 | B Point_A Strain S1 S2 S3 Note Load L1
    EXPECT_EQ(states(), "000" "2222220" "22");
}

TEST_F(CheckTreeTest, AncestorsFollowTheirChildren)
{
    tree.toggle(point);
    log.clear();
    tree.toggle(s2);  // one sensor off: mixed below Strain, partly above
    EXPECT_EQ(log, QStringList({"?S2=1", "!S2=1", "?Strain=3", "!Strain=3", "?Point_A=3", "!Point_A=3",
                                "?B=3", "!B=3"}));
    log.clear();
    tree.toggle(s1);
    tree.toggle(s3);  // all sensors off: Strain unchecked, Point_A still partly (Load is checked)
    EXPECT_EQ(CheckTree::stateIndex(strain), Unchecked);
    EXPECT_EQ(CheckTree::stateIndex(point), PartlyChecked);
    tree.toggle(l1);
    EXPECT_EQ(states(), "000" "1111110" "11");
    // A partly checked node toggles to checked, and so does everything below it.
    tree.toggle(s1);
    tree.toggle(point);
    EXPECT_EQ(states(), "000" "2222220" "22");
}

TEST_F(CheckTreeTest, ARefusalKeepsThatNodeOnly)
{
    refuse = "S2";
    tree.toggle(strain);
    EXPECT_EQ(CheckTree::stateIndex(s2), Unchecked);
    EXPECT_EQ(CheckTree::stateIndex(s3), Checked);  // the cascade went on past it
    EXPECT_EQ(CheckTree::stateIndex(strain), Checked);
    EXPECT_EQ(CheckTree::stateIndex(point), PartlyChecked);

    // A refused toggled node ends the toggle: nothing changes, nothing else is asked.
    log.clear();
    refuse = "Load";
    tree.toggle(load);
    EXPECT_EQ(log, QStringList({"?Load=2"}));
    EXPECT_EQ(CheckTree::stateIndex(l1), Unchecked);

    // Without the window's refusal a cascade gives a box-less node a state.
    refuseNoBox = false;
    refuse.clear();
    tree.changeState(hole->parent(), Checked);
    EXPECT_EQ(CheckTree::stateIndex(hole), Checked);
    EXPECT_EQ(CheckTree::stateIndex(a), Checked);
}

TEST_F(CheckTreeTest, DirectSetterRaisesNothing)
{
    tree.setStateIndex(s1, Checked);
    tree.setStateIndex(b, PartlyChecked);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(CheckTree::stateIndex(strain), Unchecked);  // no cascade either
    tree.toggle(s1);  // checked -> unchecked, from the state set directly
    EXPECT_EQ(log.first(), "?S1=1");
    EXPECT_EQ(CheckTree::stateIndex(b), Unchecked);
}

TEST_F(CheckTreeTest, NumbersNodesDepthFirst)
{
    EXPECT_EQ(tree.nodeCount(), 12);
    EXPECT_EQ(tree.node(3), b);
    EXPECT_EQ(tree.node(6), s1);
    EXPECT_EQ(tree.node(12), nullptr);
    EXPECT_EQ(tree.absoluteIndex(l1), 11);
    EXPECT_EQ(CheckTree::level(s1), 3);
    EXPECT_EQ(CheckTree::level(b), 0);
    EXPECT_EQ(CheckTree::siblingIndex(s1), 0);
    EXPECT_EQ(CheckTree::siblingIndex(load), 1);
    EXPECT_EQ(CheckTree::siblingIndex(b), 1);
    EXPECT_EQ(tree.path(s1), "B\\Point_A\\Strain\\S1\\");
    EXPECT_EQ(tree.path(b), "B\\");
}

// The numbering follows every change of the tree's shape made after it was
// last read: nodes added, deleted, taken out, sorted and cleared.
TEST_F(CheckTreeTest, NumberingFollowsChangesOfShape)
{
    ASSERT_EQ(tree.node(7), s2);
    CheckTree::Node* s4 = tree.addNode(strain, "S4", Unchecked);
    EXPECT_EQ(tree.nodeCount(), 13);
    EXPECT_EQ(tree.absoluteIndex(s4), 10);
    EXPECT_EQ(tree.node(11), load);

    delete s2;
    EXPECT_EQ(tree.nodeCount(), 12);
    EXPECT_EQ(tree.node(7), s3);
    EXPECT_EQ(tree.absoluteIndex(l1), 11);

    CheckTree::Node* taken = b->takeChild(0);
    EXPECT_EQ(tree.nodeCount(), 4);
    EXPECT_EQ(tree.absoluteIndex(point), -1);
    a->addChild(taken);
    EXPECT_EQ(tree.node(3), point);
    EXPECT_EQ(tree.nodeCount(), 12);

    tree.sortItems(0, Qt::DescendingOrder);
    EXPECT_EQ(tree.node(0), b);
    EXPECT_EQ(tree.absoluteIndex(a), 1);

    tree.clear();
    EXPECT_EQ(tree.nodeCount(), 0);
    EXPECT_EQ(tree.node(0), nullptr);
}

TEST_F(CheckTreeTest, UserTogglesWithMouseAndSpaceBar)
{
    tree.setSelectedNode(b);
    QStringList seen;
    QObject::connect(&tree, &CheckTree::change, [&](QTreeWidgetItem* n) { seen << "change " + n->text(0); });
    QObject::connect(&tree, &CheckTree::mouseDown, [&](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& pos) {
        seen << "down " + (tree.nodeAt(pos) == tree.selectedNode() ? tree.selectedNode()->text(0) : "-");
    });
    tree.resize(300, 400);
    tree.show();
    tree.expandNode(b, true);
    tree.expandNode(a, true);

    // A click on the text selects (and the mouse-down finds the node selected); no toggle.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(s1).center() + QPoint(30, 0));
    EXPECT_EQ(seen, QStringList({"change S1", "down S1"}));
    EXPECT_TRUE(log.isEmpty());

    // A click on the box toggles.
    const QRect box = tree.checkBoxRect(s2);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(tree.checkBoxRect(note).isEmpty());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(CheckTree::stateIndex(s2), Checked);
    EXPECT_EQ(CheckTree::stateIndex(strain), PartlyChecked);

    // The space bar toggles the selected node.
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(CheckTree::stateIndex(s2), Unchecked);

    // A disabled node ignores both.
    tree.setStateIndex(hole, Unchecked);
    CheckTree::setNodeEnabled(hole, false);
    log.clear();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.checkBoxRect(hole).center());
    EXPECT_TRUE(log.isEmpty());
}
