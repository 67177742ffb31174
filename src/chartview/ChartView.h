#pragma once
// The sensor chart window: the sensors of a fixed sensor tree (area,
// position, sensor type, sensor) drawn as time series of their area tables,
// for all readings or a period, with the value and time axes worked by
// buttons, edits and the mouse, the alarm band that sets the shared limit,
// per-type display presets from the database, series colours kept in the
// settings ini file, and print preview.
//
// The handlers are bound by name as the layout binds them; each reads the
// controls, calls the rules of ChartViewLogic.h or the data layer, and shows
// the result. The construction and the wiring live in ChartViewLayout.cpp;
// set-up, close and the tree panel in ChartView.cpp, the series and their
// binding in ChartViewSeries.cpp, the view controls and type presets in
// ChartViewControls.cpp.

#include "platform/core/WinColor.h"
#include "platform/widgets/ChildForm.h"

#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;
class QWidget;
class SensorIndexTable;

namespace velmora {
class IniFile;
class Site;
struct AxisRange;
}
namespace velmora::data {
class Query;
}
namespace velmora::chart {
class Annotation;
class Band;
class Chart;
class Series;
class TimeSeries;
}
namespace velmora::chartview {
struct Period;
}
namespace velmora::widgets {
class CheckTree;
class ColorSelector;
class NumericEdit;
class SpinEdit;
class ToolPanel;
class ToolPanelTab;
}

class TFChartView : public ChildForm {
    Q_OBJECT
public:
    using Node = QTreeWidgetItem;

    // Builds the layout; CurrentSensorCode starts empty.
    TFChartView(velmora::Site& site, QMdiArea* area);
    ~TFChartView() override;

    // --- Components of the window layout ---
    velmora::widgets::ToolPanelTab* AdvToolPanelTab1;
    // The sensor panel "센서정보" (Tag 1).
    velmora::widgets::ToolPanel* AdvToolPanel1;
    QGroupBox* RzGroupBox6;
    QComboBox* RzComboBox1;
    velmora::widgets::CheckTree* RzCheckTree1;
    QWidget* Panel1;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    QDateEdit* RzDateTimeEdit1;
    QLabel* Label2;
    QDateEdit* RzDateTimeEdit2;
    QPushButton* RzButton3;
    QPushButton* RzButton4;
    QGroupBox* GroupBox1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    velmora::widgets::ColorSelector* AdvOfficeColorSelector1;
    // The chart control panel "챠트 콘트롤" (Tag 2).
    velmora::widgets::ToolPanel* AdvToolPanel2;
    QGroupBox* RzGroupBox2;
    QComboBox* RzComboBox2;
    QGroupBox* RzGroupBox3;
    QPushButton* RzButton1;
    QPushButton* RzButton2;
    QLabel* Label9;
    velmora::widgets::SpinEdit* RzSpinEdit3;
    QLabel* Label10;
    velmora::widgets::SpinEdit* RzSpinEdit4;
    QGroupBox* RzGroupBox4;
    QPushButton* RzButton5;
    QPushButton* RzButton6;
    velmora::widgets::SpinEdit* RzSpinEdit5;
    QLabel* Label11;
    QGroupBox* RzGroupBox1;
    QLabel* Label6;
    velmora::widgets::NumericEdit* RzNumericEdit1;
    QPushButton* RzButton7;
    QGroupBox* RzGroupBox5;
    QCheckBox* CheckBox1;
    QLabel* Label7;
    velmora::widgets::NumericEdit* RzNumericEdit2;
    QPushButton* RzButton8;
    QPushButton* Button2;
    QPushButton* Button3;
    // The pages: the chart, and the hidden path tool.
    QTabWidget* RzPageControl1;
    QWidget* TabSheet1;
    velmora::chart::Chart* DBChart1;
    QWidget* TabSheet6;
    QPushButton* Button1;
    QPlainTextEdit* Memo1;
    // Tools of the chart (ChartTool1, the value tips, and ChartTool5, the
    // legend's scroll bar, are the chart's own).
    velmora::chart::Annotation* ChartTool2;
    velmora::chart::Annotation* ChartTool3;
    velmora::chart::Band* ChartTool4;

    // --- Non-visual components ---
    SensorIndexTable* kbmMemTable1;
    velmora::data::Query* Sensor_Qry;

    // --- Fields ---
    // Slot i of an area's array holds the series of column i + 1 of its
    // area query, or nothing (types 20, 12 and 22).
    std::array<std::vector<velmora::chart::TimeSeries*>, 3> SeriesByArea;
    std::array<int, 3> SeriesCountByArea{};
    QString CurrentSensorCode;

    // --- Set-up, close and the period commands ---
    void FormCreate() override;
    void FormClose() override;
    void RzButton3Click();
    void RzButton4Click();

    // --- The sensor tree and the sensor codes ---
    void LoadAreaNames();
    bool SensorCodeFromPath(const QString& path);
    void BuildSensorIndex();
    void Button1Click();
    void RzCheckTree1Change(Node* node);
    void RzCheckTree1MouseLeave();
    void RzCheckTree1StateChanging(Node* node, int newState, bool& allowChange);
    void RzComboBox1Change();

    // --- The series and their binding ---
    void CreateSeries();
    void RzCheckTree1StateChange(Node* node, int newState);
    void RzCheckTree1MouseDown(const QPoint& pos);
    void AdvOfficeColorSelector1SelectColor(velmora::WinColor color);
    QString DBChart1GetLegendText(const QString& legendText);

    // --- The view controls and the type presets ---
    void RzButton1Click();
    void RzButton2Click();
    void RzSpinEdit3Change(velmora::widgets::SpinEdit* sender);
    void RzButton5Click();
    void RzButton6Click();
    void RzSpinEdit5Change();
    void DBChart1Scroll();
    void DBChart1Zoom();
    void RzButton7Click();
    void ChartTool4Resized();
    void RzComboBox2Change();
    void RzButton8Click();
    void Button2Click();
    void AdvToolPanelTab1TabSlideOut(int tabIndex, velmora::widgets::ToolPanel* panel);
    void FormResize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Construction (ChartViewLayout.cpp).
    void buildLayout();
    void buildSensorPanel();
    void buildControlPanel();
    void buildChart();
    void bindHandlers();
    void bindSensorPanel();
    void bindControlPanel();
    void bindChart();

    // Steps of the set-up.
    void openAreaQueries();
    void applySavedChartRange(velmora::IniFile& ini);
    void fillTypeLists();

    bool connected() const;
    velmora::data::Query* areaQuery(int areaIndex) const;
    // The series in a slot of an area, or null (no array, slot out of range,
    // empty slot).
    velmora::chart::TimeSeries* seriesAt(int areaIndex, int slot) const;
    // Binds a series of an area to the area query, activates it and lists it
    // in the legend; or undoes the three.
    void bindSeries(int areaIndex, velmora::chart::TimeSeries& series, velmora::data::Query& query, bool bind);
    // Clears every check mark, unbinds and hides every series and reopens
    // each area query for the period, or for all readings without one.
    void requeryAreas(const velmora::chartview::Period* period);
    // Sets one end of the value axis, first moving the other end to the
    // other edit's value when the axis would refuse the new end.
    void setValueAxisEnd(bool minimum, double value);
    // One step of a zoom button: the axis moved by the step, then the edits
    // written from the axis (each running its change handler).
    void zoomValueAxis(velmora::AxisRange (*step)(const velmora::AxisRange&));
    void zoomTimeAxis(velmora::AxisRange (*step)(const velmora::AxisRange&));
    // Fixes an automatic time axis at the range it shows.
    void fixTimeAxis();
    // Gives the time axis back to the data (an undone zoom), drawn at once
    // so that its range is the data's.
    void releaseTimeAxis();
    void reportLegendFailure(std::exception_ptr failure);

    velmora::Site& site;
    // The time column of each area query, named when its series were made.
    std::array<QString, 3> timeColumn;
    // Writes of the span edit from code that leave an automatic time axis
    // automatic (set-up, type presets, an undone zoom).
    bool keepTimeAxisAutomatic = false;
    // A span typed on an automatic time axis fixed it with the newest
    // reading at the right, and nothing else has moved it since: spans keep
    // the maximum and move the minimum.
    bool spanEndsAtNewest = false;
    // The value edits are being written from a mouse zoom or scroll: their
    // change handler leaves the axis to the writer.
    bool valueEditsFollowMouse = false;
    // A failed legend look-up has been reported and no legend drawing has
    // succeeded since.
    bool legendFailureShown = false;
};
