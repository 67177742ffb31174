// The data search's rules without widgets: the sensor names of the chosen
// type, the columns and texts of its queries, the code behind a column, and
// the saving of a result as a workbook.

#include "dataview/DataViewLogic.h"

#include "common/SensorCode.h"
#include "platform/data/SqlParams.h"
#include "platform/workbook/Workbook.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

SensorNameTable::SensorNameTable(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("kbmMemTable1"));
}

void SensorNameTable::open()
{
    isOpen = true;
}

void SensorNameTable::close()
{
    isOpen = false;
    // Closing also forgets the rows, whereas emptyTable keeps the table open.
    rows.clear();
}

void SensorNameTable::emptyTable()
{
    rows.clear();
}

void SensorNameTable::append(const QString& code, const QString& name)
{
    // Appending to a closed table throws, which is why FormCreate opens it before any search.
    if (!isOpen)
        throw velmora::Error("kbmMemTable1: Cannot perform this operation on a closed dataset");
    // Texts are cut to the field lengths: a 12-character code keeps its first 10 characters.
    rows.push_back({code.left(CodeLength), name.left(NameLength)});
}

int SensorNameTable::locateName(const QString& prefix) const
{
    // A linear scan in append order, so when several names begin with the prefix, the earliest
    // chosen column wins.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name.startsWith(prefix, Qt::CaseSensitive))
            return int(i);
    return -1;
}

namespace velmora::dataview {

using velmora::data::quoteName;

QStringList sortedFieldNames(QStringList names)
{
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With numeric mode off, digits compare one by one: "A10" sorts before "A2".
    collator.setNumericMode(false);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        // Locale collation decides first; names it holds equal fall back to a plain
        // case-insensitive compare, and stable_sort keeps the input order of names equal under
        // both.
        return c != 0 ? c < 0 : a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString areaTableName(const QString& areaId)
{
    QString id = areaId;
    // Only trailing blanks are dropped: "A  " gives "Area_A", but a leading blank stays.
    while (!id.isEmpty() && id.back().isSpace())
        id.chop(1);
    return QStringLiteral("Area_") + id;
}

std::vector<ChosenColumn> chooseColumns(const QStringList& fieldNames, bool all, int typeId,
                                        const std::function<std::optional<QString>(const QString&)>& displayNameOf,
                                        SensorNameTable& table)
{
    std::vector<ChosenColumn> chosen;
    for (const QString& field : fieldNames) {
        if (field == QStringLiteral("날짜"))
            continue;
        // The display name is looked up before the type filter, so displayNameOf runs for every
        // field, whether it is chosen or not.
        const std::optional<QString> found = displayNameOf(field);
        QString name = found ? *found : field;
        // With all set the type part is never read, so a field name whose characters 2-3 are not
        // digits cannot throw here.
        if (!all && velmora::sensorTypeOf(field) != typeId)
            continue;
        // The swap tests typeId and the field's channel: "A2001012" named "Tilt X", searched with
        // type 20, is shown as "Tilt Y".
        if (typeId == 20 && velmora::channelOf(field) == 2)
            name.replace(QLatin1Char('X'), QLatin1Char('Y'));
        chosen.push_back({field, name});
        table.append(field, name);
    }
    return chosen;
}

QString dataQuerySql(const QString& tableName, const std::vector<ChosenColumn>& columns)
{
    QString sql = QStringLiteral("Select ") + quoteName(QStringLiteral("날짜"));
    for (const ChosenColumn& c : columns)
        sql += QStringLiteral(", ") + quoteName(c.code) + QStringLiteral(" as ") + quoteName(c.name);
    const QString date = quoteName(QStringLiteral("날짜"));
    // The date condition binds :STDate and :ENDate, the parameters Button1Click sets after this
    // text.
    sql += QStringLiteral(" from ") + quoteName(tableName) + QStringLiteral(" where ")
        + velmora::dayPeriodCondition(date, QStringLiteral("STDate"), QStringLiteral("ENDate"), searchPeriodEnd)
        + QStringLiteral(" ORDER BY ") + date + QLatin1Char(';');
    return sql;
}

QString columnQuerySql(const QString& tableName)
{
    return QStringLiteral("Select * from ") + quoteName(tableName) + QStringLiteral(" where 1 = 0;");
}

std::optional<QString> codeForColumn(const SensorNameTable& table, const QString& fieldName)
{
    // The column name is matched as the start of the stored display names, and the first match
    // wins.
    const int row = table.locateName(fieldName);
    if (row >= 0)
        return table.code(row);
    // The fall-back covers columns shown under their own code, as when no display name was found
    // for them.
    if (velmora::SensorCode::looksLikeCode(fieldName))
        return fieldName;
    return std::nullopt;
}

void saveResult(const QString& fileName, const QString& sheetName, const velmora::data::ResultSet& result)
{
    // The result is read in place: it stays unchanged while the window saves.
    velmora::workbook::saveTable(fileName, sheetName, velmora::workbook::ResultSetTable(result));
}

} // namespace velmora::dataview
