#pragma once
// The displacement window of the inclinometer hole: the readings of a period
// become displacement-over-depth profiles against a base reading, simple or
// summed from the fixed bottom up. Every reading time is a row of the result
// grid and two profiles (X and Y) on the chart; selected rows are drawn, in X,
// Y or both side by side, against the displacement limits. The chart goes to
// print preview or to a picture file, the table to an Excel workbook.
//
// The rules live in SumChartLogic.h; the handlers (SumChart.cpp and
// SumChartControls.cpp) read the controls, call them and show what they give.
// The window is built and wired in SumChartLayout.cpp.

#include "platform/core/Prompts.h"
#include "platform/widgets/ChildForm.h"
#include "platform/workbook/Workbook.h"
#include "sumchart/SumChartLogic.h"

#include <array>
#include <memory>
#include <vector>

class ChartPreviewer;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QWidget;

namespace velmora {
class Site;
}
namespace velmora::chart {
class Axis;
class Band;
class Chart;
class ProfileSeries;
}
namespace velmora::data {
class Query;
class ResultSet;
}
namespace velmora::widgets {
class DataGrid;
class GroupBar;
class NumericEdit;
class SpinEdit;
}

class TFSumChartView : public ChildForm {
    Q_OBJECT
public:
    TFSumChartView(velmora::Site& site, QMdiArea* area);
    ~TFSumChartView() override;

    // --- window fields ---
    // The profiles of each row of the result table (entry r: row r), owned
    // by the chart.
    std::vector<velmora::chart::ProfileSeries*> XSeries;
    std::vector<velmora::chart::ProfileSeries*> YSeries;
    double BottomDepth = 0.0;
    // The chosen base date, as the base-date list shows it.
    QString BaseDate;
    double DepthInterval;
    int DepthCount;
    // Base reading of each pair's X and Y sensor, pair 0 at the top; as many
    // entries as the hole has pairs (70 to begin with).
    std::vector<double> BaseX;
    std::vector<double> BaseY;
    // Per item of the hole list; zero until the window's creation.
    std::array<velmora::sumchart::HoleOffset, 1> HoleOffsets{};

    // --- components of the window layout ---
    velmora::widgets::GroupBar* RzGroupBar1;
    QWidget* RzGroup1;
    QLabel* Label12;
    QComboBox* ComboBox2;
    QLabel* Label4;
    QDateEdit* DateTimePicker1;
    QLabel* Label5;
    QDateEdit* DateTimePicker2;
    QLabel* Label10;
    QComboBox* ComboBox1;
    QGroupBox* RzGroupBox1;
    QRadioButton* RzRadioButton6;
    QRadioButton* RzRadioButton7;
    QGroupBox* RzGroupBox2;
    QRadioButton* RzRadioButton4;
    QRadioButton* RzRadioButton5;
    QRadioButton* RzRadioButton9;
    QPushButton* Button6;
    QWidget* RzGroup2;
    QGroupBox* RzGroupBox3;
    velmora::widgets::SpinEdit* AdvSpinEdit1;
    velmora::widgets::SpinEdit* AdvSpinEdit2;
    QPushButton* Button1;
    QPushButton* Button2;
    QGroupBox* RzGroupBox4;
    QRadioButton* RzRadioButton1;
    QRadioButton* RzRadioButton2;
    velmora::widgets::SpinEdit* AdvSpinEdit3;
    velmora::widgets::SpinEdit* AdvSpinEdit4;
    QPushButton* Button3;
    QPushButton* Button4;
    QGroupBox* RzGroupBox5;
    velmora::widgets::NumericEdit* RzNumericEdit1;
    velmora::widgets::NumericEdit* RzNumericEdit2;
    QPushButton* RzButton7;
    QPushButton* Button5;
    QPushButton* Button7;
    QSplitter* RzSplitter1;
    velmora::chart::Chart* Chart1;
    QLabel* Label23;
    velmora::widgets::DataGrid* DBGridEh2;
    QPushButton* RzButton2;
    QPushButton* RzButton1;

    // The chart's parts: the depth axis is its left axis.
    velmora::chart::Axis* CustomAxis0;  // X displacement
    velmora::chart::Axis* CustomAxis1;  // Y displacement
    velmora::chart::Band* ChartTool1;   // X limit band
    velmora::chart::Band* ChartTool2;   // Y limit band

    // --- non-visual components ---
    ChartPreviewer* ChartPreviewer1;
    // The result table: open while it holds a table (closed before the first
    // load and after a load that failed building it).
    std::shared_ptr<velmora::data::ResultSet> kbmMemTable1;
    velmora::data::Query* Data_Qry;
    velmora::data::Query* InitQry;
    velmora::SaveFileRequest SaveDialog1;
    // The window's workbook: every export adds a worksheet to it.
    velmora::workbook::Workbook Dataset2Excel1;
    // The base-date list's entries.
    velmora::sumchart::ReadingTimeList* BaseDates;

    // --- event handlers ---
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void ComboBox2Change();
    void ComboBox1xChange();
    void RzButton1Click();
    void Button6Click();
    void LoadDisplacementProfiles();
    void SetProfileVisible(int row, bool selected);
    void DBGridEh2SelectionChanged();
    void RzRadioButton4Click(QRadioButton* sender);
    void AdvSpinEdit1Change();
    void AdvSpinEdit3Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ChartTool1Resized();
    void ChartTool2Resized();
    void RzButton7Click();
    void Button5Click(QPushButton* sender);
    void RzButton2Click();

    bool resultTableOpen() const { return kbmMemTable1 != nullptr; }
    velmora::sumchart::DisplacementMode displacementMode() const;

private:
    // Construction (SumChartLayout.cpp).
    void buildLayout();
    void buildToolPanel(QWidget* client);
    QWidget* buildTargetGroup(QWidget* panel);
    QWidget* buildChartControlGroup(QWidget* panel);
    QWidget* buildChartPane();
    void buildChart();
    void buildAxes();
    void buildBands();
    QWidget* buildGridPane();
    void buildGrid();
    QWidget* buildGridButtons();
    void buildComponents();
    void bindHandlers();

    // The "Tag" property of a sender (0 without one): which radio button or
    // output button it is.
    static int tagOf(const QObject* sender);
    // Writes the hole's depth range into the depth spin edits and sets the
    // depth axis one metre below it.
    void setDepthControls(int holeIndex);
    // The displacement axis the spin edits and zoom buttons act on; none when
    // neither radio button is checked.
    velmora::chart::Axis* displacementAxis() const;
    void zoomAxis(velmora::chart::Axis& axis, bool out);
    void limitBandResized(velmora::chart::Band& band, velmora::widgets::NumericEdit& edit, double& limit);
    // Both limit bands from -L to +L.
    void setLimitBands(double x, double y);
    // Which rows of the grid are selected, by row.
    std::vector<bool> selectedRows() const;
    // Draws the profiles of exactly the selected rows (switching only those
    // whose state differs).
    void showSelectedProfiles();
    // Makes a row current without changing the selection.
    void setCurrentRow(int row);
    // The load's steps.
    void openResultTable(velmora::data::ResultSet table);
    void showResultTable();
    void replaceProfiles(std::shared_ptr<velmora::data::ResultSet> table);

    velmora::Site& site;
    // Selection changes made by the window itself are not the user's.
    bool ownSelection = false;
};
