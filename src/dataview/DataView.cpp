// The data search window's handlers: the choices filled at opening, the
// search, the sensor shown for the entered column, and the saving of the
// result. Its construction is in DataViewLayout.cpp.

#include "dataview/DataView.h"

#include "common/DateText.h"
#include "common/SensorCode.h"
#include "dataview/DataViewLogic.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "site/Site.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include <memory>

using velmora::data::Connection;
using velmora::data::ParamType;
using velmora::data::Query;

namespace {

// One run of the re-query pattern on a query of the search; a query's
// first text runs once, unprepared.
void useQueryText(Query& q, const QString& sql, bool firstUse)
{
    // Callers pass true only for a query's first text in a run and false afterwards, so later
    // texts go through requery.
    if (!firstUse) {
        q.requery(sql);
        return;
    }
    // Closing first drops any open result before the text changes, so the next open runs the new
    // text.
    q.close();
    q.setSql(sql);
}

} // namespace

Connection* TFDataView::readingsConnection() const
{
    return RzCheckBox1->isChecked() ? site.RawDBConnection : site.DBConnection;
}

void TFDataView::setDataSource3Enabled(bool enabled)
{
    DataSource3Enabled = enabled;
    // The grid gets the result only while it is enabled and the query is open; otherwise it gets
    // null, which is how FormClose and the start of a search detach it.
    DBAdvGrid1->setResult(enabled && Data_Qry->active() ? &Data_Qry->result() : nullptr);
}

void TFDataView::FormCreate()
{
    // The temporary query is deleted by the unique_ptr when FormCreate returns or throws.
    auto temp = std::make_unique<Query>(this);
    resize(980, 650);
    // The period and the time format are set however the set-up ends.
    struct Finally {
        TFDataView* w;
        ~Finally()
        {
            w->RzDateTimePicker1->setDate(QDate::currentDate().addDays(-7));
            w->RzDateTimePicker2->setDate(QDate::currentDate());
            velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
        }
    } finally{this};

    if (site.DBConnection->connected()) {
        temp->setConnection(site.SensorIDConnection);
        temp->setSql(QStringLiteral("select * from Area;"));
        temp->open();
        for (temp->first(); !temp->eof(); temp->next())
            RzComboBox1->addItem(temp->asString(QStringLiteral("지역")));
        // Index 0 selects the first area; with no rows, -1 leaves the box without a selection.
        RzComboBox1->setCurrentIndex(RzComboBox1->count() ? 0 : -1);

        // Passing true closes the area result before the type text replaces it.
        useQueryText(*temp, QStringLiteral("select * from Sensor_Type where Count <> 0 order by ID;"), true);
        temp->open();
        // All goes in first so that index 0 means every type; Button1Click tests currentIndex() ==
        // 0 for that.
        RzComboBox2->addItem(QStringLiteral("All"));
        for (temp->first(); !temp->eof(); temp->next())
            RzComboBox2->addItem(temp->asString(QStringLiteral("Type")));
        RzComboBox2->setCurrentIndex(0);

        // The data query follows the raw-data box from the start; Button1Click sets the connection
        // again for each search.
        Data_Qry->setConnection(readingsConnection());
        temp->close();
        // The lookup table is opened here because append throws on a closed table and
        // chooseColumns appends during every search.
        kbmMemTable1->open();
        kbmMemTable1->emptyTable();
    } else {
        velmora::prompts().message(QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다."));
    }
}

void TFDataView::FormClose()
{
    if (kbmMemTable1->active())
        kbmMemTable1->close();
    setDataSource3Enabled(false);
    if (Data_Qry->active())
        Data_Qry->close();
}

void TFDataView::Button1Click()
{
    if (!site.DBReady) {
        velmora::prompts().message(QStringLiteral("로그인 되어 있지 않습니다."));
        return;
    }
    // The grid lets go of the previous result before Data_Qry is given new text.
    setDataSource3Enabled(false);
    const QString areaName = RzComboBox1->currentText();
    // Both search queries belong to the window and go when the search ends,
    // however it ends.
    std::unique_ptr<Query> lookup(new Query(this));
    std::unique_ptr<Query> columns(new Query(this));
    // When the main database is not connected the search ends without a message.
    if (!site.DBConnection->connected())
        return;

    velmora::WaitCursor hourglass;
    lookup->setConnection(site.SensorIDConnection);
    useQueryText(*lookup, QStringLiteral("Select * from Area where 지역=:Area;"), true);
    lookup->setParam(QStringLiteral("Area"), ParamType::Text, areaName);
    lookup->open();
    // An area name without a row gives an empty ID, so the table name becomes just "Area_".
    const QString tableName = velmora::dataview::areaTableName(lookup->eof() ? QString() : lookup->asString(QStringLiteral("ID")));

    useQueryText(*lookup, QStringLiteral("Select * from Sensor_Type where Type = :TPY;"), false);
    lookup->setParam(QStringLiteral("TPY"), ParamType::Text, RzComboBox2->currentText());
    lookup->open();
    // A type name without a row gives typeId 0.
    const int typeId = lookup->recordCount() > 0 ? int(lookup->asInteger(QStringLiteral("ID"))) : 0;

    // Every Sensor_Info row is loaded once, ordered by code, so displayNameOf can locate names
    // without a query per column.
    useQueryText(*lookup, QStringLiteral("Select * from Sensor_Info order by 센서코드;"), false);
    lookup->open();
    kbmMemTable1->emptyTable();

    Connection* readings = readingsConnection();
    Data_Qry->setConnection(readings);
    columns->setConnection(readings);

    // The statement returns no rows, only the table's field list, which is then sorted to fix the
    // column order of the search.
    columns->setSql(velmora::dataview::columnQuerySql(tableName));
    columns->open();
    const QStringList fields = velmora::dataview::sortedFieldNames(columns->fieldNames());

    // Looks a field's code up in the loaded Sensor_Info rows; with no match chooseColumns shows
    // the code itself.
    const auto displayNameOf = [&](const QString& code) -> std::optional<QString> {
        if (!lookup->locate(QStringLiteral("센서코드"), code, velmora::data::PartialKey))
            return std::nullopt;
        return lookup->asString(QStringLiteral("센서명"));
    };
    const std::vector<velmora::dataview::ChosenColumn> chosen
        = velmora::dataview::chooseColumns(fields, RzComboBox2->currentIndex() == 0, typeId, displayNameOf, *kbmMemTable1);
    // Nothing chosen, for example a type with no column in this area's table: the search stops and
    // the grid stays detached.
    if (chosen.empty()) {
        columns->close();
        velmora::prompts().message(QStringLiteral("설치되지 않은 센서 타입입니다."));
        return;
    }

    Data_Qry->requery(velmora::dataview::dataQuerySql(tableName, chosen));
    // The picked dates become a day period whose end day is included, the same rule dataQuerySql
    // writes into its ENDate condition.
    const velmora::DayPeriod period
        = velmora::dayPeriod(RzDateTimePicker1->date(), RzDateTimePicker2->date(), velmora::dataview::searchPeriodEnd);
    Data_Qry->setParam(QStringLiteral("STDate"), ParamType::DateTime, period.start);
    Data_Qry->setParam(QStringLiteral("ENDate"), ParamType::DateTime, period.end);
    Data_Qry->open();
    Data_Qry->last();

    // Three decimals for every reading; the grid then attaches once, on the newest row.
    for (velmora::data::Column& c : Data_Qry->result().columns)
        if (c.type == velmora::data::FieldType::Float)
            c.displayFormat = QStringLiteral("0.000");
    // Attaching the grid only now lets it pick up the 0.000 formats set just above.
    setDataSource3Enabled(true);
    for (int col = 1; col < DBAdvGrid1->colCount(); ++col)
        DBAdvGrid1->setShowBands(col, true);

    // The sensor labels are cleared because they described a column of the previous result.
    for (QLabel* l : {RzLabel3, RzLabel6, RzLabel8, RzLabel10, RzLabel14})
        l->clear();
    DBAdvGrid1->setFocus();
}

void TFDataView::DBAdvGrid1ColChanging(int, int newColumn, bool&)
{
    // Columns 0 and 1 carry no sensor, and nothing is looked up while the grid is detached or the
    // query is closed.
    if (newColumn <= 1 || !Data_Qry->active() || !DataSource3Enabled)
        return;
    const QString name = DBAdvGrid1->columnFieldName(newColumn);
    // The column's field name is the display name dataQuerySql gave it, so the lookup table maps
    // it back to the code.
    const std::optional<QString> code = velmora::dataview::codeForColumn(*kbmMemTable1, name);
    if (!code)
        return;
    // decode throws ConversionError when the type, position or channel part is not a number.
    const velmora::SensorCode decoded = velmora::SensorCode::decode(*code);

    // One query on the stack serves all three lookups: the first call closes it and sets the text,
    // the later two requery it.
    Query q(this);
    q.setConnection(site.SensorIDConnection);
    const auto lookUp = [&](const QString& sql, const QString& param, ParamType type, const QVariant& value,
                            const QString& field, const QString& fallBack, bool firstUse) {
        useQueryText(q, sql, firstUse);
        q.setParam(param, type, value);
        q.open();
        // A missing row gives the fall-back text, so the label shows an error text instead of
        // staying empty.
        return q.recordCount() > 0 ? q.asString(field) : fallBack;
    };
    const QString area = lookUp(QStringLiteral("Select * from Area where ID=:ID;"), QStringLiteral("ID"),
                                ParamType::Text, decoded.area, QStringLiteral("지역"),
                                QStringLiteral("지역정보 오류"), true);
    const QString type = lookUp(QStringLiteral("Select * from Sensor_Type where ID=:ID;"), QStringLiteral("ID"),
                                ParamType::Integer, decoded.type, QStringLiteral("Type"),
                                QStringLiteral("센서타입 오류"), false);
    const QString position = lookUp(QStringLiteral("Select * from Position_Name where ID=:Position_No;"),
                                    QStringLiteral("Position_No"), ParamType::Integer, decoded.position,
                                    QStringLiteral("Name"), QStringLiteral("홀 지정없음"), false);
    q.close();

    RzLabel3->setText(area);
    RzLabel6->setText(type);
    RzLabel8->setText(position);
    RzLabel10->setText(name);
    // For a two-axis type the port is an axis: channel 1 of type 20 shows X축, channel 2 Y축.
    RzLabel14->setText(velmora::portText(decoded.channel, decoded.type));
}

void TFDataView::RzButton1Click()
{
    // Only what the grid shows is saved: after a search that stopped early
    // there is nothing.
    if (!DataSource3Enabled || !Data_Qry->active()) {
        velmora::prompts().message(QStringLiteral("선택된 항목이 없습니다."));
        return;
    }
    // Without a file name the click ends with nothing saved and no message.
    const std::optional<QString> fileName = velmora::prompts().saveFileName(this, SaveDialog1);
    if (!fileName)
        return;
    // The sheet is named after the chosen area and type: area "A" with type "All" gives "A All".
    const QString worksheetName = RzComboBox1->currentText() + QLatin1Char(' ') + RzComboBox2->currentText();
    {
        // The wait cursor is scoped to the save alone, so it is gone before the confirmation
        // message appears.
        velmora::WaitCursor hourglass;
        velmora::dataview::saveResult(*fileName, worksheetName, Data_Qry->result());
    }
    velmora::prompts().message(QStringLiteral("엑셀 파일로 저장했습니다."));
}
