/*
 * A tree widget whose nodes carry a check state in a private data role. A delegate paints that
 * state, and it is toggled by a left click or double click on the box, or by Space. changeState
 * asks listeners through stateChanging before each node changes. It then pushes the new state down
 * to the descendants and recomputes the ancestors from their children. A depth-first list, rebuilt
 * lazily whenever the model reports a change, gives each node an absolute index.
 */
#include "platform/widgets/CheckTree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace velmora::widgets {

namespace {

// The check state lives in a role of our own, never in Qt's check-state role,
// so Qt's own check handling (and its auto-tristate) never takes part.
constexpr int StateRole = Qt::UserRole + 0x5a1;

// Paints a node's box from its state; a node without a box gets no indicator
// (and no room for one).
class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Makes the protected option setup reachable, so checkBoxRect measures the box with exactly
    // the option the delegate paints with.
    void optionFor(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        initStyleOption(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int state = index.data(StateRole).toInt();
        if (state == NoCheckBox) {
            // Clearing the feature also keeps the style from reserving space for a box.
            option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
            return;
        }
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        // Any state other than Checked or PartlyChecked is painted as unchecked.
        option->checkState = state == Checked         ? Qt::Checked
                             : state == PartlyChecked ? Qt::PartiallyChecked
                                                      : Qt::Unchecked;
    }
};

// An inner node's state from its children's (those without a box left out).
int stateFromChildren(const CheckTree::Node* node)
{
    // One PartlyChecked child decides the result at once. A mix of Checked and Unchecked children
    // also gives PartlyChecked, and a node with no boxed children counts as Unchecked.
    bool checked = false, unchecked = false;
    for (int i = 0; i < node->childCount(); ++i) {
        switch (CheckTree::stateIndex(node->child(i))) {
        case PartlyChecked: return PartlyChecked;
        case Checked: checked = true; break;
        case Unchecked: unchecked = true; break;
        default: break;
        }
    }
    if (checked && unchecked)
        return PartlyChecked;
    return checked ? Checked : Unchecked;
}

void collectDepthFirst(CheckTree::Node* node, std::vector<CheckTree::Node*>& out)
{
    // Pre-order: each node comes before its descendants, and children keep their order, so a node
    // is at index 0 of its own list.
    out.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        collectDepthFirst(node->child(i), out);
}

} // namespace

CheckTree::CheckTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setIndentation(19);
    setItemDelegate(new CheckDelegate(this));
    setMouseTracking(true);  // hot tracking
    setAttribute(Qt::WA_Hover);
    // The selection stays visible when the tree has no focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { emit change(current); });
    // Nodes added, taken, moved, sorted or cleared: number them again.
    const QAbstractItemModel* nodes = model();
    // The handlers only mark the numbering stale; numbered() rebuilds it on its next use.
    const auto renumber = [this] { numberingStale = true; };
    connect(nodes, &QAbstractItemModel::rowsInserted, this, renumber);
    connect(nodes, &QAbstractItemModel::rowsAboutToBeRemoved, this, renumber);
    connect(nodes, &QAbstractItemModel::rowsRemoved, this, renumber);
    connect(nodes, &QAbstractItemModel::rowsMoved, this, renumber);
    connect(nodes, &QAbstractItemModel::layoutChanged, this, renumber);
    connect(nodes, &QAbstractItemModel::modelReset, this, renumber);
}

CheckTree::~CheckTree()
{
    // The item view empties its model after this part of the tree is gone:
    // those removals must not reach the numbering.
    disconnect(model(), nullptr, this, nullptr);
}

CheckTree::Node* CheckTree::addNode(Node* parent, const QString& text, int state)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    // The user-checkable flag is left out, so Qt never toggles a node by itself; all checking goes
    // through this class.
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    node->setData(0, StateRole, state);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

int CheckTree::stateIndex(const Node* node)
{
    return node ? node->data(0, StateRole).toInt() : NoCheckBox;
}

void CheckTree::setStateIndex(Node* node, int state)
{
    if (node)
        node->setData(0, StateRole, state);
}

bool CheckTree::setAsked(Node* node, int state)
{
    bool allow = true;
    // Listeners can veto the change by setting allow to false while the signal is handled. A veto
    // means no state change and no stateChange signal.
    emit stateChanging(node, state, allow);
    if (!allow)
        return false;
    setStateIndex(node, state);
    emit stateChange(node, state);
    return true;
}

void CheckTree::toggle(Node* node)
{
    if (!node)
        return;
    // Every state other than Checked, PartlyChecked included, turns into Checked.
    changeState(node, stateIndex(node) == Checked ? Unchecked : Checked);
}

void CheckTree::changeState(Node* node, int newState)
{
    // If the node itself is vetoed, nothing below or above it changes.
    if (!node || !setAsked(node, newState))
        return;
    std::vector<Node*> below;
    collectDepthFirst(node, below);
    // Index 0 is the node itself, already set. Each descendant whose state differs is asked on its
    // own, and a veto on one does not stop the others.
    for (std::size_t i = 1; i < below.size(); ++i)
        if (stateIndex(below[i]) != newState)
            setAsked(below[i], newState);
    // Ancestors are recomputed from the bottom up. With two children, checking one while the other
    // stays Unchecked makes the parent PartlyChecked.
    for (Node* up = node->parent(); up; up = up->parent()) {
        const int state = stateFromChildren(up);
        if (stateIndex(up) != state)
            setAsked(up, state);
    }
}

const std::vector<CheckTree::Node*>& CheckTree::numbered() const
{
    // The rebuilt list visits the top-level nodes in order, each followed by its subtree. A node's
    // absolute index is its position in this list.
    if (numberingStale) {
        numbering.clear();
        for (int i = 0; i < topLevelItemCount(); ++i)
            collectDepthFirst(topLevelItem(i), numbering);
        numberingStale = false;
    }
    return numbering;
}

int CheckTree::nodeCount() const
{
    return int(numbered().size());
}

CheckTree::Node* CheckTree::node(int absoluteIndex) const
{
    const std::vector<Node*>& nodes = numbered();
    // An index out of range, negative ones included, gives null.
    return absoluteIndex >= 0 && std::size_t(absoluteIndex) < nodes.size() ? nodes[std::size_t(absoluteIndex)] : nullptr;
}

int CheckTree::absoluteIndex(const Node* wanted) const
{
    const std::vector<Node*>& nodes = numbered();
    const auto it = std::find(nodes.begin(), nodes.end(), wanted);
    // A linear search; a node that is not in the tree gives -1.
    return it == nodes.end() ? -1 : int(it - nodes.begin());
}

int CheckTree::level(const Node* node)
{
    int depth = 0;
    // Top-level nodes are at level 0, and so is a null node.
    for (const Node* up = node ? node->parent() : nullptr; up; up = up->parent())
        ++depth;
    return depth;
}

int CheckTree::siblingIndex(const Node* node)
{
    if (!node)
        return -1;
    if (const Node* parent = node->parent())
        return parent->indexOfChild(const_cast<Node*>(node));
    // A top-level node is counted among the tree's top-level items; a node not in any tree gives
    // -1.
    return node->treeWidget() ? node->treeWidget()->indexOfTopLevelItem(const_cast<Node*>(node)) : -1;
}

bool CheckTree::hasChildren(const Node* node)
{
    return node && node->childCount() > 0;
}

QString CheckTree::path(const Node* node) const
{
    QString out;
    for (const Node* up = node; up; up = up->parent())
        out.prepend(up->text(0) + delimiter);
    return out;
}

bool CheckTree::isNodeEnabled(const Node* node)
{
    return node && !node->isDisabled();
}

void CheckTree::setNodeEnabled(Node* node, bool enabled)
{
    if (node)
        node->setDisabled(!enabled);
}

void CheckTree::expandNode(Node* node, bool withDescendants)
{
    if (!node)
        return;
    if (withDescendants)
        expandRecursively(indexFromItem(node));
    else
        node->setExpanded(true);
}

void CheckTree::collapseNode(Node* node, bool withDescendants)
{
    if (!node)
        return;
    if (withDescendants) {
        std::vector<Node*> below;
        collectDepthFirst(node, below);
        // Walks the whole subtree so that every descendant is collapsed, not only the node itself.
        for (Node* n : below)
            n->setExpanded(false);
    } else {
        node->setExpanded(false);
    }
}

void CheckTree::fullCollapse()
{
    collapseAll();
}

CheckTree::Node* CheckTree::nodeAt(const QPoint& pos) const
{
    return itemAt(pos);
}

CheckTree::Node* CheckTree::selectedNode() const
{
    return currentItem();
}

void CheckTree::setSelectedNode(Node* node)
{
    setCurrentItem(node);
}

QRect CheckTree::checkBoxRect(const Node* node) const
{
    // An empty rectangle means there is no box, or the node has no visible cell, for example under
    // a collapsed parent.
    if (stateIndex(node) == NoCheckBox)
        return {};
    const QModelIndex index = indexFromItem(node);
    const QRect cell = visualRect(index);
    if (!cell.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    // Relies on the item delegate still being the CheckDelegate that the constructor installed.
    static_cast<CheckDelegate*>(itemDelegate())->optionFor(&option, index);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

bool CheckTree::toggleAt(const QPoint& pos)
{
    Node* node = nodeAt(pos);
    // Disabled nodes and clicks outside the box leave the state alone and report false.
    if (!node || !isNodeEnabled(node) || !checkBoxRect(node).contains(pos))
        return false;
    toggle(node);
    return true;
}

void CheckTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The right button leaves the selection alone: mouseDown() then acts on
    // the node already selected.
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QTreeWidget::mousePressEvent(event);
    // The toggle comes after the base handler, so a left click has already made the clicked node
    // current and emitted change.
    if (event->button() == Qt::LeftButton)
        toggleAt(pos);
    emit mouseDown(event->button(), event->modifiers(), pos);
}

void CheckTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a box toggles again rather than expanding.
    if (event->button() == Qt::LeftButton && toggleAt(event->position().toPoint()))
        return;
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CheckTree::keyPressEvent(QKeyEvent* event)
{
    // Space without modifiers is always consumed, even when no toggle happens, so the base tree
    // never acts on it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Node* node = selectedNode();
        if (node && isNodeEnabled(node) && stateIndex(node) != NoCheckBox)
            toggle(node);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CheckTree::leaveEvent(QEvent* event)
{
    QTreeWidget::leaveEvent(event);
    // Emitted after the base handler has processed the leave event.
    emit mouseLeave();
}

} // namespace velmora::widgets
