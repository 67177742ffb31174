#pragma once
// The status board "데이터 수집 상황": for the areas A, B and C the newest
// reading of every sensor channel, one page per area, one group box per sensor
// type, one value cell per channel named by its sensor code.

#include "platform/widgets/ChildForm.h"

#include <QLabel>

class QTabWidget;

namespace velmora {
class Site;
}

// A value cell of the board. Cells are told apart from the board's other
// labels by this class.
class TStaticText : public QLabel {
    Q_OBJECT
public:
    explicit TStaticText(const QString& name, QWidget* parent);
};

class TFStatus : public ChildForm {
    Q_OBJECT
public:
    TFStatus(velmora::Site& site, QMdiArea* area);
    ~TFStatus() override;

    // Shows the newest reading of every channel. When an area's query fails,
    // the cells of that area and of those after it are left empty (no zero
    // passes for a reading) and the failure goes on to the caller.
    void RefreshStatus();
    // Formats the value for its sensor type and puts it into the cell of that name.
    void ShowSensorValue(const QString& columnName, double value);
    // Every value cell shows "0.00".
    void ResetValueCells();
    // Every value cell of the areas whose letters `letters` holds shows nothing.
    void ClearValueCells(const QString& letters);
    // Page captions from table Area.
    void LoadAreaCaptions();

    QTabWidget* RzPageControl1 = nullptr;

protected:
    void FormCreate() override;
    void FormClose() override;

private:
    void buildLayout();

    velmora::Site& site;
};
