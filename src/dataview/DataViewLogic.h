#pragma once
// The rules of the data search window that need no window: the lookup table
// from a grid column to its sensor code, the choice and naming of the data
// columns, the statements of a search, and the saving of its result.

#include "common/DayPeriod.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The in-memory lookup table of the search window: one row per chosen data
// column, in the order the columns were chosen, with the column's sensor code
// (`Code`, up to 10 characters) and the display name it is shown under
// (`센서명`, up to 50 characters). Longer texts are cut to those lengths, as
// the fields hold no more.
// (A plain QObject without meta-object of its own: it is found by its name.)
class SensorNameTable : public QObject {
public:
    static constexpr int CodeLength = 10;
    static constexpr int NameLength = 50;

    explicit SensorNameTable(QObject* owner = nullptr);

    void open();
    void close();  // also forgets the rows
    bool active() const { return isOpen; }
    void emptyTable();

    // Appends and posts one row; the table must be open.
    void append(const QString& code, const QString& name);

    int rowCount() const { return int(rows.size()); }
    QString code(int row) const { return rows.at(row).code; }
    QString name(int row) const { return rows.at(row).name; }

    // The first row, in the order of appending, whose name begins with the
    // given text (case-sensitive); -1 when none does.
    int locateName(const QString& prefix) const;

private:
    struct Row {
        QString code;
        QString name;
    };
    std::vector<Row> rows;
    bool isOpen = false;
};

namespace velmora::data {
class ResultSet;
}

namespace velmora::dataview {

// Field names sorted as the search lists its columns: ascending, without
// regard to case, by the user's locale.
QStringList sortedFieldNames(QStringList names);

// The area table of an area ID ("A" gives "Area_A"; blanks that pad the ID
// are dropped).
QString areaTableName(const QString& areaId);

struct ChosenColumn {
    QString code;  // the data column's name
    QString name;  // the display name it is selected and shown under
};

// Chooses and names the data columns of one search from the area table's
// field names in list order (날짜 passed over). `all` stands for "All" being
// chosen; otherwise a column is chosen when characters 2-3 of its name give
// typeId. displayNameOf finds a code's display name; a code without one is
// shown under the code itself. With type 20 every "X" of a display name
// whose channel is 2 becomes "Y". Each chosen column is also appended to the
// lookup table, as soon as it is chosen. An unreadable type or channel part
// is a ConversionError (the columns chosen before it stay in the table).
std::vector<ChosenColumn> chooseColumns(const QStringList& fieldNames, bool all, int typeId,
                                        const std::function<std::optional<QString>(const QString&)>& displayNameOf,
                                        SensorNameTable& table);

// The data query of a search: 날짜 and every chosen column under its display
// name, every name quoted, between :STDate and :ENDate (both inclusive),
// oldest first: the search's period (velmora::dayPeriod) with this end rule.
inline constexpr velmora::PeriodEnd searchPeriodEnd = velmora::PeriodEnd::Included;
QString dataQuerySql(const QString& tableName, const std::vector<ChosenColumn>& columns);

// The statement that tells the field names of an area table without
// fetching its rows.
QString columnQuerySql(const QString& tableName);

// The sensor code a grid column's name stands for: the code of the first
// lookup row whose name begins with it; failing that, the name itself when it
// has the form of a sensor code; otherwise none.
std::optional<QString> codeForColumn(const SensorNameTable& table, const QString& fieldName);

// Saves a search result as a new workbook with one sheet of that name (and
// further sheets of it past the rows one sheet holds); the format follows
// the file name. A failure throws with the writer's message.
void saveResult(const QString& fileName, const QString& sheetName, const velmora::data::ResultSet& result);

} // namespace velmora::dataview
