#pragma once
// The group bar at the edge of a window: groups stacked from the top, each a
// caption bar over a panel of controls. A click on a caption folds its group
// away or opens it again; groups start open.

#include <QFrame>
#include <QList>

class QToolButton;
class QVBoxLayout;

namespace velmora::widgets {

class GroupBar : public QFrame {
    Q_OBJECT
public:
    explicit GroupBar(QWidget* parent = nullptr);

    // Adds a group under the others; returns its panel, to place the
    // group's controls on (its height is the group's open height).
    QWidget* addGroup(const QString& objectName, const QString& caption, int panelHeight);

    int groupCount() const { return int(groups.size()); }
    QString caption(int group) const;
    bool isOpen(int group) const;
    void setOpen(int group, bool open);
    QWidget* panel(int group) const;

    static constexpr int CaptionHeight = 22;

private:
    struct Group {
        QToolButton* caption;
        QWidget* panel;
    };
    QList<Group> groups;
    QVBoxLayout* layout_;
};

} // namespace velmora::widgets
