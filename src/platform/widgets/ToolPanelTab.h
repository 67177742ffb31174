#pragma once
// The slide-out tool panels on a window's left edge: a strip of vertical tabs,
// one per panel, and beside it the panel that is slid out. One panel is out
// at a time; a click on another tab slides that one out and emits slidOut()
// with its tab index and the panel. The strip is 27 pixels wide and a panel
// 210, so the whole takes 237.
//
// A panel draws its caption in a bar along its top; the window places its
// controls on the panel below that bar (y from captionHeight, or in a layout,
// whose top margin is the bar).

#include <QWidget>

#include <vector>

namespace velmora::widgets {

class ToolPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    static constexpr int captionHeight = 22;

    explicit ToolPanel(const QString& caption = {}, int tag = 0, QWidget* parent = nullptr);

    QString caption() const { return captionText; }
    void setCaption(const QString& text);
    int tag() const { return tagValue; }
    void setTag(int value) { tagValue = value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString captionText;
    int tagValue = 0;
};

class ToolPanelTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 27;
    static constexpr int panelWidth = 210;

    explicit ToolPanelTab(QWidget* parent = nullptr);

    // Adds a panel with its tab (the first one added is out) and returns it.
    ToolPanel* addPanel(const QString& caption, int tag);

    int count() const { return int(panels.size()); }
    ToolPanel* panel(int index) const;
    int openIndex() const { return open; }
    ToolPanel* openPanel() const { return panel(open); }
    // Slides a panel out from code: raises nothing.
    void setOpenIndex(int index);

    // The tab of a panel in the strip (this widget's coordinates).
    QRect tabRect(int index) const;

signals:
    void slidOut(int tabIndex, velmora::widgets::ToolPanel* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();
    std::vector<ToolPanel*> panels;
    int open = -1;
};

} // namespace velmora::widgets
