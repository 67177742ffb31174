/*
 * Builds a vertical stack of foldable groups inside a framed panel. Each addGroup call makes a
 * checkable caption button and a fixed-height panel, and inserts both just above a trailing
 * stretch, so groups pile up from the top in call order. The groups list holds the button and
 * panel pairs, and a group's position in that list is the key every accessor takes. A caption's
 * toggled signal calls setOpen with its own index, so the check state, arrow and panel visibility
 * stay in step whether the change comes from a click or from code.
 */
#include "platform/widgets/GroupBar.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::widgets {

GroupBar::GroupBar(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xDD, 0xE4, 0xEE));
    setPalette(p);
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(4);
    // The stretch is always the last layout item; addGroup relies on that to insert each new group
    // in front of it.
    layout_->addStretch(1);
}

QWidget* GroupBar::addGroup(const QString& objectName, const QString& caption, int panelHeight)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setCheckable(true);
    button->setChecked(true);
    button->setArrowType(Qt::DownArrow);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(CaptionHeight);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #8CA0BE; border-radius: 2px;"
                                         " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F4F7FB,"
                                         " stop:1 #C9D5E6); color: #1E3C64; padding-left: 4px; text-align: left; }"));

    auto* panel = new QWidget(this);
    panel->setObjectName(objectName + QStringLiteral("Panel"));
    panel->setFixedHeight(panelHeight);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(0xF7, 0xF9, 0xFC));
    panel->setPalette(p);

    // Before the stretch that keeps the groups at the top.
    const int at = layout_->count() - 1;
    layout_->insertWidget(at, button);
    layout_->insertWidget(at + 1, panel);
    // The index is the group's position in groups when it is appended; the lambda below captures
    // it by value, so groups must keep their positions.
    const int index = int(groups.size());
    groups.append({button, panel});
    // setOpen calls setChecked with the state the signal just reported, which emits no second
    // toggled, so this does not loop.
    connect(button, &QToolButton::toggled, this, [this, index](bool open) { setOpen(index, open); });
    return panel;
}

QString GroupBar::caption(int group) const
{
    // For an index out of range, value() gives a default Group with a null caption, which yields
    // an empty string instead of an out-of-range access.
    return groups.value(group).caption ? groups[group].caption->text() : QString();
}

bool GroupBar::isOpen(int group) const
{
    // Reads isHidden rather than isVisible, so a group counts as open even while the bar itself is
    // not shown.
    return group >= 0 && group < groups.size() && !groups[group].panel->isHidden();
}

void GroupBar::setOpen(int group, bool open)
{
    if (group < 0 || group >= groups.size())
        return;
    Group& g = groups[group];
    g.caption->setChecked(open);
    g.caption->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    g.panel->setVisible(open);
}

QWidget* GroupBar::panel(int group) const
{
    return group >= 0 && group < groups.size() ? groups[group].panel : nullptr;
}

} // namespace velmora::widgets
