#pragma once
// The check tree of the sensor panel: a tree whose nodes each carry a check
// state, painted by the tree itself:
//   0 no check box, 1 unchecked, 2 checked, 3 partly checked.
//
// A user toggles a node by clicking its box or pressing the space bar on the
// selected node. The toggle cascades, in this order:
//   1. the node itself (checked becomes unchecked, anything else checked);
//   2. each descendant in tree order (a node before its children, children
//      before the next sibling) that does not already hold the node's new
//      state;
//   3. each ancestor from the parent upwards, recomputed from its children:
//      partly checked when a child is partly checked or checked and unchecked
//      children are mixed, else checked when a child is checked, else
//      unchecked (children without a check box do not count).
// Before each change stateChanging() asks (a handler may refuse by setting
// allow to false: that node keeps its state; a refused toggled node ends the
// toggle); after it stateChange() reports. Nothing protects a node without a
// check box from a cascade but such a refusal. setStateIndex() changes a state
// directly and raises nothing.
//
// Nodes are numbered depth-first from 0 (the absolute index), as the windows'
// tables count them; the numbering is kept between changes of the tree's
// shape, so node(n) in a loop over every node costs a look-up each. Signals
// run synchronously: connect them directly.

#include <QTreeWidget>

#include <vector>

namespace velmora::widgets {

enum CheckState : int {
    NoCheckBox = 0,
    Unchecked = 1,
    Checked = 2,
    PartlyChecked = 3,
};

class CheckTree : public QTreeWidget {
    Q_OBJECT
public:
    using Node = QTreeWidgetItem;

    explicit CheckTree(QWidget* parent = nullptr);
    ~CheckTree() override;

    // Appends a node under parent (a root for nullptr) and returns it.
    Node* addNode(Node* parent, const QString& text, int stateIndex = NoCheckBox);

    // The node's check state; setting it raises nothing.
    static int stateIndex(const Node* node);
    void setStateIndex(Node* node, int state);

    // What a user's toggle does (see above), for a node and for the whole
    // cascade of a given new state.
    void toggle(Node* node);
    void changeState(Node* node, int newState);

    // Depth-first numbering.
    int nodeCount() const;
    Node* node(int absoluteIndex) const;  // nullptr outside 0 .. nodeCount() - 1
    int absoluteIndex(const Node* node) const;  // -1 for a node not in this tree
    static int level(const Node* node);         // 0 for a root
    static int siblingIndex(const Node* node);  // index among its parent's children (or the roots)
    static bool hasChildren(const Node* node);

    // The texts from the root down to the node, each followed by the delimiter
    // ("\" unless set otherwise): "B\Point_A\변형률계\변형률_B01\".
    QString path(const Node* node) const;
    QString pathDelimiter() const { return delimiter; }
    void setPathDelimiter(const QString& text) { delimiter = text; }

    // A disabled node is greyed and ignores the user's toggles.
    static bool isNodeEnabled(const Node* node);
    static void setNodeEnabled(Node* node, bool enabled);

    void expandNode(Node* node, bool withDescendants);
    void collapseNode(Node* node, bool withDescendants);
    void fullCollapse();

    // The node at a point of the viewport (mouseDown() gives such points).
    Node* nodeAt(const QPoint& pos) const;
    Node* selectedNode() const;
    void setSelectedNode(Node* node);

    // Where the node's box is drawn, in viewport coordinates; empty for a node
    // without a check box or out of view.
    QRect checkBoxRect(const Node* node) const;

signals:
    void stateChanging(QTreeWidgetItem* node, int newState, bool& allow);
    void stateChange(QTreeWidgetItem* node, int newState);
    // The selected node changed (nullptr: none).
    void change(QTreeWidgetItem* node);
    // A mouse button went down, after the tree selected the node under it
    // (the right button selects nothing); pos is in viewport coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseLeave();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool setAsked(Node* node, int state);
    bool toggleAt(const QPoint& pos);
    // Every node in depth-first order, made again after the shape changed.
    const std::vector<Node*>& numbered() const;
    QString delimiter = QStringLiteral("\\");
    mutable std::vector<Node*> numbering;
    mutable bool numberingStale = true;
};

} // namespace velmora::widgets
