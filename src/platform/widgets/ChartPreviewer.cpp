/*
 * Shows a print preview of a chart widget through the application's prompts. It hands them a
 * callback that paints the chart onto the printer. A chart that is a PagePainter paints the page
 * itself, and any other widget is rendered scaled to fit and centred.
 */
#include "platform/widgets/ChartPreviewer.h"

#include "platform/core/PagePainter.h"
#include "platform/core/Prompts.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

void ChartPreviewer::execute(QWidget* parent)
{
    if (!chart_)
        return;
    // The callback holds its own guarded pointer, so a chart destroyed before the preview paints
    // turns into null and the page is left blank.
    QPointer<QWidget> chart = chart_;
    velmora::prompts().printPreview(parent, title, [chart](QPrinter& printer) {
        if (!chart)
            return;
        // A chart draws itself at the printer's resolution.
        if (auto* pagePainter = dynamic_cast<velmora::PagePainter*>(chart.data())) {
            pagePainter->paintPage(printer);
            return;
        }
        QPainter painter(&printer);
        const QRectF page = painter.viewport();
        const QSizeF size = chart->size();
        if (size.isEmpty())
            return;
        // The smaller ratio keeps the whole chart on the page: a 400x200 chart on a 4000x3000
        // viewport scales by min(10, 15) = 10 and is shifted down by (3000 - 2000) / 2 = 500.
        const double scale = std::min(page.width() / size.width(), page.height() / size.height());
        painter.translate((page.width() - size.width() * scale) / 2, (page.height() - size.height() * scale) / 2);
        painter.scale(scale, scale);
        chart->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}
