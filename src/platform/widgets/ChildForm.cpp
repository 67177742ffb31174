#include "platform/widgets/ChildForm.h"

#include "platform/core/Guarded.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>

QList<QMdiSubWindow*> openChildWindows(const QMdiArea& area)
{
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : area.subWindowList()) {
        auto* child = qobject_cast<ChildForm*>(w);
        if (!child || !child->isClosed())
            open << w;
    }
    return open;
}

QString ChildForm::uniqueChildName(const QMdiArea* area, const QString& layoutName)
{
    QStringList taken;
    if (area) {
        for (QMdiSubWindow* w : openChildWindows(*area))
            taken << w->objectName();
    }
    if (!taken.contains(layoutName))
        return layoutName;
    for (int n = 1;; ++n) {
        const QString candidate = layoutName + QLatin1Char('_') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

ChildForm::ChildForm(QMdiArea* area, const QString& layoutName) : area_(area)
{
    setObjectName(uniqueChildName(area, layoutName));
    setAttribute(Qt::WA_DeleteOnClose);
    if (area)
        area->addSubWindow(this);
}

void ChildForm::create()
{
    placeCascaded();
    show();
    // Shown while the active child is maximized, the area maximizes the new
    // window too; sized by its set-up in that state, it would come back from
    // it at the size it had before (a few dozen pixels). It is restored
    // first, so that its set-up sizes a normal window.
    if (isMaximized() || isMinimized())
        showNormal();
    velmora::runGuarded([this] { FormCreate(); });
    // The set-up gives the window its size: its place is decided again for it.
    placeCascaded();
    velmora::runGuarded([this] { FormShow(); });
}

QPoint cascadePlace(int step, int others, QSize window, QSize workspace)
{
    const int n = others % 8;
    const QPoint place(step * n, step * n);
    const bool fits = window.width() <= workspace.width() && window.height() <= workspace.height();
    const bool pastAnEdge = place.x() + window.width() > workspace.width() ||
                            place.y() + window.height() > workspace.height();
    return fits && pastAnEdge ? QPoint(0, 0) : place;
}

void ChildForm::placeCascaded()
{
    if (!area_ || isMaximized())
        return;
    int others = 0;
    for (QMdiSubWindow* w : openChildWindows(*area_))
        others += w != this ? 1 : 0;
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 4;
    move(cascadePlace(step, others, size(), area_->viewport()->size()));
}

void ChildForm::closeEvent(QCloseEvent* event)
{
    velmora::runGuarded([this] { FormClose(); });
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        closed_ = true;
}
