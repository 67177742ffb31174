#pragma once
// The data search window: the readings of one area and sensor type over a
// period, from the regular or the raw database, in a grid headed by the
// sensors' display names; entering a sensor column shows that sensor's area,
// type, position, name and port; the result saves as an Excel workbook.

#include "platform/core/Prompts.h"
#include "platform/widgets/ChildForm.h"

class QCheckBox;
class QComboBox;
class QFont;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class SensorNameTable;

namespace velmora {
class Site;
}
namespace velmora::data {
class Connection;
class Query;
}
namespace velmora::widgets {
class DataGrid;
}

class TFDataView : public ChildForm {
    Q_OBJECT
public:
    TFDataView(velmora::Site& site, QMdiArea* area);

    // Components of the window layout.
    QWidget* Panel1;
    QGroupBox* RzGroupBox1;
    QLabel* Label1;
    QComboBox* RzComboBox1;
    QLabel* Label2;
    QComboBox* RzComboBox2;
    QLabel* Label3;
    QDateEdit* RzDateTimePicker1;
    QLabel* Label4;
    QDateEdit* RzDateTimePicker2;
    QCheckBox* RzCheckBox1;
    QPushButton* Button1;
    QPushButton* RzButton1;
    QGroupBox* RzGroupBox2;
    QLabel* RzLabel2;
    QLabel* RzLabel3;
    QLabel* RzLabel7;
    QLabel* RzLabel8;
    QLabel* RzLabel5;
    QLabel* RzLabel6;
    QLabel* RzLabel13;
    QLabel* RzLabel14;
    QLabel* RzLabel9;
    QLabel* RzLabel10;
    velmora::widgets::DataGrid* DBAdvGrid1;

    // Non-visual components.
    velmora::data::Query* Data_Qry;
    SensorNameTable* kbmMemTable1;
    velmora::SaveFileRequest SaveDialog1;

    // The grid's source: while disabled the grid lets go of the data query.
    bool dataSource3Enabled() const { return DataSource3Enabled; }
    void setDataSource3Enabled(bool enabled);

    // Event handlers.
    void FormCreate() override;
    void FormClose() override;
    void Button1Click();
    void DBAdvGrid1ColChanging(int oldColumn, int newColumn, bool& allow);
    void RzButton1Click();

private:
    // Construction (DataViewLayout.cpp).
    void buildLayout();
    void buildSearchPanel(const QFont& font);
    void buildSensorInfo();
    void bindHandlers();
    // The connection the readings come from: the raw database when its box is ticked.
    velmora::data::Connection* readingsConnection() const;

    velmora::Site& site;
    bool DataSource3Enabled = false;
};
