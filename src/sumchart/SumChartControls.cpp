// The displacement window's chart controls: the depth and displacement axis
// ranges and their zoom steps, the limit bands, and the outputs (the chart's
// preview and picture, the table's workbook). Its construction is in
// SumChartLayout.cpp.

#include "sumchart/SumChart.h"

#include "common/AxisZoom.h"
#include "common/LimitBand.h"
#include "platform/chart/Chart.h"
#include "platform/core/Prompts.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/Query.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "site/Site.h"

#include <QPushButton>
#include <QRadioButton>

using velmora::chart::Axis;
using velmora::chart::Band;
using velmora::widgets::NumericEdit;

// --- axis ranges ---------------------------------------------------------------------

void TFSumChartView::AdvSpinEdit1Change()
{
    Axis& depth = Chart1->model().leftAxis();
    depth.setMinimum(AdvSpinEdit2->value());
    depth.setMaximum(AdvSpinEdit1->value());
}

void TFSumChartView::AdvSpinEdit3Change()
{
    if (Axis* axis = displacementAxis()) {
        axis->setMinimum(AdvSpinEdit4->value());
        axis->setMaximum(AdvSpinEdit3->value());
    }
}

Axis* TFSumChartView::displacementAxis() const
{
    if (RzRadioButton1->isChecked())
        return CustomAxis0;
    if (RzRadioButton2->isChecked())
        return CustomAxis1;
    return nullptr;
}

void TFSumChartView::zoomAxis(Axis& axis, bool out)
{
    // The spin edits keep their values; their next change sets the axis back.
    velmora::zoomAxis(axis, out ? velmora::zoomedOut : velmora::zoomedIn);
}

void TFSumChartView::Button1Click()
{
    zoomAxis(Chart1->model().leftAxis(), true);
}

void TFSumChartView::Button2Click()
{
    zoomAxis(Chart1->model().leftAxis(), false);
}

void TFSumChartView::Button3Click()
{
    if (Axis* axis = displacementAxis())
        zoomAxis(*axis, true);
}

void TFSumChartView::Button4Click()
{
    if (Axis* axis = displacementAxis())
        zoomAxis(*axis, false);
}

// --- limit bands ---------------------------------------------------------------------

void TFSumChartView::limitBandResized(Band& band, NumericEdit& edit, double& limit)
{
    // The band at the limit as the edit shows it (two decimals at most).
    limit = velmora::takeDraggedLimit(band, edit);
    site.SaveLimitSettings();
}

void TFSumChartView::ChartTool1Resized()
{
    limitBandResized(*ChartTool1, *RzNumericEdit1, site.VLimitX);
}

void TFSumChartView::ChartTool2Resized()
{
    limitBandResized(*ChartTool2, *RzNumericEdit2, site.VLimitY);
}

void TFSumChartView::RzButton7Click()
{
    // Both limits, the one whose edit the axis mode has disabled too, with
    // their signs as typed.
    site.VLimitX = RzNumericEdit1->value();
    site.VLimitY = RzNumericEdit2->value();
    setLimitBands(site.VLimitX, site.VLimitY);
    site.SaveLimitSettings();
}

// --- outputs ---------------------------------------------------------------------------

void TFSumChartView::Button5Click(QPushButton* sender)
{
    // Neither the preview nor the picture shows the limit bands; afterwards
    // each band is back exactly when its axis is shown, however the dialog
    // ended.
    ChartTool1->setActive(false);
    ChartTool2->setActive(false);
    struct BandsBack {
        TFSumChartView* w;
        ~BandsBack()
        {
            w->ChartTool1->setActive(w->CustomAxis0->visible());
            w->ChartTool2->setActive(w->CustomAxis1->visible());
        }
    } bandsBack{this};
    if (tagOf(sender) == 1) {
        ChartPreviewer1->setChart(Chart1);
        ChartPreviewer1->execute(this);
    } else {
        Chart1->exportDialog(sender->text());
    }
}

void TFSumChartView::RzButton2Click()
{
    if (!kbmMemTable1 || kbmMemTable1->rowCount() == 0) {
        velmora::prompts().message(QStringLiteral("선택된 항목이 없습니다."));
        return;
    }
    const std::optional<QString> fileName = velmora::prompts().saveFileName(this, SaveDialog1);
    if (!fileName)
        return;
    {
        velmora::WaitCursor hourglass;
        // The whole table, as a new sheet of the window's workbook; the
        // workbook, every sheet so far, replaces the file. A failed save
        // ends here with the system's words, the earlier file as it was.
        velmora::workbook::addTableAndSave(Dataset2Excel1, *fileName, velmora::sumchart::worksheetName(displacementMode()),
                                           velmora::workbook::ResultSetTable(*kbmMemTable1));
    }
    velmora::prompts().message(QStringLiteral("엑셀 파일로 저장했습니다."));
}
