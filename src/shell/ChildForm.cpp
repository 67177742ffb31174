#include "shell/ChildForm.h"

#include "platform/core/Guarded.h"
#include "shell/Main.h"

#include <QCloseEvent>
#include <QMdiArea>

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
    show();
    velmora::runGuarded([this] { FormCreate(); });
}

void ChildForm::closeEvent(QCloseEvent* event)
{
    velmora::runGuarded([this] { FormClose(); });
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        closed_ = true;
}
