/*
 * A vertical tab strip beside a column of side panels. addPanel creates each panel as a child
 * placed to the right of the strip, and only the panel at index open is visible. Tab positions are
 * not stored: tabRect recomputes them from the caption widths on each call, and both painting and
 * clicking use it. A click on a closed tab goes through setOpenIndex and then emits slidOut, while
 * setOpenIndex called from code only switches the visible panel. A panel paints its own caption
 * bar and uses its top contents margin to keep layouts below that bar.
 */
#include "platform/widgets/ToolPanelTab.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::widgets {

namespace {
constexpr int tabTop = 4;
constexpr int tabGap = 2;
// A tab's length is its caption's text width plus this padding at each end.
constexpr int tabPadding = 12;
} // namespace

ToolPanel::ToolPanel(const QString& caption, int tag, QWidget* parent)
    : QWidget(parent), captionText(caption), tagValue(tag)
{
    setAutoFillBackground(true);
    // A layout on the panel starts below the caption bar.
    setContentsMargins(0, captionHeight, 0, 0);
}

void ToolPanel::setCaption(const QString& text)
{
    captionText = text;
    update();
    if (parentWidget())
        parentWidget()->update();  // the tab shows it too
}

void ToolPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect bar(0, 0, width(), captionHeight);
    QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
    const QColor base = palette().color(QPalette::Highlight);
    // The gradient runs from a lighter highlight at the top to the plain highlight colour at the
    // bottom.
    fill.setColorAt(0, base.lighter(150));
    fill.setColorAt(1, base);
    p.fillRect(bar, fill);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, captionText);
}

ToolPanelTab::ToolPanelTab(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(stripWidth + panelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

ToolPanel* ToolPanelTab::addPanel(const QString& caption, int tag)
{
    auto* added = new ToolPanel(caption, tag, this);
    panels.push_back(added);
    placePanels();
    // The first panel added becomes the open one.
    if (open < 0)
        open = 0;
    // Only the open panel is shown: the first one added is visible, and later ones start hidden.
    added->setVisible(open == count() - 1);
    update();
    return added;
}

ToolPanel* ToolPanelTab::panel(int index) const
{
    return index >= 0 && index < count() ? panels[std::size_t(index)] : nullptr;
}

void ToolPanelTab::setOpenIndex(int index)
{
    // An index with no panel leaves the open panel unchanged.
    if (!panel(index))
        return;
    open = index;
    for (int i = 0; i < count(); ++i)
        panels[std::size_t(i)]->setVisible(i == open);
    update();
}

QRect ToolPanelTab::tabRect(int index) const
{
    if (!panel(index))
        return {};
    int top = tabTop;
    // Tabs run top to bottom in panel order, each after the previous one plus the gap; with
    // caption widths 40 and 60, tab 0 is at y 4 with length 64 and tab 1 is at y 70 with length
    // 84.
    for (int i = 0;; ++i) {
        const int length = fontMetrics().horizontalAdvance(panels[std::size_t(i)]->caption()) + 2 * tabPadding;
        if (i == index)
            return QRect(2, top, stripWidth - 2, length);
        top += length + tabGap;
    }
}

void ToolPanelTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, stripWidth, height()), palette().color(QPalette::Mid).lighter(130));
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        const bool isOpen = i == open;
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(isOpen ? palette().color(QPalette::Highlight).lighter(170) : palette().color(QPalette::Button));
        // The 3.5 pixels added on the right reach past x 27 into the area the panel child covers,
        // so the right-hand corners are hidden under it.
        p.drawRoundedRect(QRectF(tab).adjusted(0.5, 0.5, 3.5, -0.5), 3, 3);  // open on the panel side
        p.save();
        p.translate(tab.center());
        p.rotate(90);
        QFont f = font();
        f.setBold(isOpen);
        p.setFont(f);
        p.setPen(palette().color(QPalette::ButtonText));
        // After the 90-degree rotation, width and height swap, so the text box takes the tab's
        // height as its width and is centred on the tab.
        const QRect text(-tab.height() / 2, -tab.width() / 2, tab.height(), tab.width());
        p.drawText(text, Qt::AlignCenter, panels[std::size_t(i)]->caption());
        p.restore();
    }
}

void ToolPanelTab::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(pos)) {
            // A click on the tab that is already open is consumed without a signal.
            if (i != open) {
                setOpenIndex(i);
                emit slidOut(i, panel(i));
            }
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void ToolPanelTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Panels follow the widget's height.
    placePanels();
}

void ToolPanelTab::placePanels()
{
    for (ToolPanel* each : panels)
        each->setGeometry(stripWidth, 0, panelWidth, height());
}

} // namespace velmora::widgets
