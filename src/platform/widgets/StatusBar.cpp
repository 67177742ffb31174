/*
 * Status bar made of fixed-width panels described by a list of specs. The constructor makes a
 * label for each text panel and a progress bar for each progress panel, then hands them to a strip
 * widget that lays them out by width. panels_ keeps each spec, the last text written and the
 * widget pointers in panel order. Every accessor goes through at(), which throws for an index
 * outside that vector.
 */
#include "platform/widgets/StatusBar.h"

#include "platform/core/Error.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// Lays its children out left to right at their fixed widths; asks for no width
// of its own, so the window never grows to hold them.
class PanelStrip : public QWidget {
public:
    explicit PanelStrip(QWidget* parent) : QWidget(parent) { setMinimumWidth(0); }
    std::vector<std::pair<QWidget*, int>> items;

    // Asking for zero width keeps the panels from widening the window; the height matches the
    // bar's fixed 19.
    QSize sizeHint() const override { return {0, 19}; }
    QSize minimumSizeHint() const override { return {0, 17}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        int x = 0;
        for (auto& [w, width] : items) {
            // Each panel advances x by its full width but is drawn 2 pixels narrower, leaving a
            // gap; widths 100 and 50 put the second panel at x 100, 48 wide.
            w->setGeometry(x, 0, width - 2, height());
            x += width;
        }
    }
};

} // namespace

StatusBar::StatusBar(const std::vector<PanelSpec>& panels, QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    setFixedHeight(19);
    auto* strip = new PanelStrip(this);
    strip->setObjectName(QStringLiteral("Panels"));
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Exactly one of label and bar gets set, chosen by the panel's kind.
        Panel p{panels[i], {}, nullptr, nullptr};
        QWidget* w = nullptr;
        if (p.shape.kind == PanelKind::Progress) {
            p.bar = new QProgressBar(strip);
            p.bar->setRange(0, 100);
            p.bar->setValue(0);
            p.bar->setTextVisible(true);
            // "%p%" shows the bar's value as a percentage.
            p.bar->setFormat(QStringLiteral("%p%"));
            p.bar->setAlignment(Qt::AlignCenter);
            w = p.bar;
        } else {
            p.label = new QLabel(strip);
            p.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            p.label->setIndent(3);
            w = p.label;
        }
        // Object names follow the panel index: Panel0, Panel1 and so on.
        w->setObjectName(QStringLiteral("Panel%1").arg(i));
        strip->items.emplace_back(w, p.shape.width);
        panels_.push_back(p);
    }
    // Permanent, so that a status tip never hides the panels.
    addPermanentWidget(strip, 1);
}

const StatusBar::Panel& StatusBar::at(int index) const
{
    if (index < 0 || index >= panelCount())
        throw velmora::Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return panels_[std::size_t(index)];
}

int StatusBar::panelWidth(int index) const
{
    return at(index).shape.width;
}

StatusBar::PanelKind StatusBar::panelKind(int index) const
{
    return at(index).shape.kind;
}

QString StatusBar::panelText(int index) const
{
    return at(index).text;
}

void StatusBar::setPanelText(int index, const QString& text)
{
    // Called only for its bounds check, since at() returns a const reference.
    at(index);
    Panel& p = panels_[std::size_t(index)];
    p.text = text;
    // A progress panel stores the text but has no label to show it.
    if (p.label)
        p.label->setText(text);
}

QProgressBar* StatusBar::progress(int index) const
{
    return at(index).bar;
}

QWidget* StatusBar::panelWidget(int index) const
{
    const Panel& p = at(index);
    // Gives the bar when there is one, otherwise the label.
    return p.bar ? static_cast<QWidget*>(p.bar) : p.label;
}
