#include "shell/ChildForm.h"

#include "platform/core/Guarded.h"
#include "shell/Main.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>

QString ChildForm::uniqueChildName(const QString& layoutName)
{
    QStringList taken;
    if (MainForm) {
        for (QMdiSubWindow* w : MainForm->openChildren())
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

ChildForm::ChildForm(const QString& layoutName)
{
    setObjectName(uniqueChildName(layoutName));
    setAttribute(Qt::WA_DeleteOnClose);
    if (MainForm && MainForm->mdiArea())
        MainForm->mdiArea()->addSubWindow(this);
}

void ChildForm::create()
{
    placeCascaded();
    show();
    velmora::runGuarded([this] { FormCreate(); });
}

void ChildForm::placeCascaded()
{
    // New child windows open cascaded from the top-left corner of the frame,
    // one caption lower and further right than the one before, and start again
    // at the corner after a few steps, so that none opens off the visible area.
    if (!MainForm || !MainForm->mdiArea())
        return;
    int others = 0;
    for (QMdiSubWindow* w : MainForm->openChildren())
        others += w != this ? 1 : 0;
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 4;
    const int n = others % 8;
    move(step * n, step * n);
}

void ChildForm::closeEvent(QCloseEvent* event)
{
    velmora::runGuarded([this] { FormClose(); });
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        closed_ = true;
}
