/*
 * Checks the result set and the query built on it. A ResultSet holds each column's values in typed
 * vectors with a null flag per row, and an order vector that sort and locate work through. A Query
 * steps a current record through that order, reads fields by name without regard to case, and
 * turns :name markers into positional parameters. areaRows supplies the shared four-row fixture.
 */
#include "platform/core/Stamp.h"
#include "platform/data/Connection.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora::data;

namespace {

// Builds an empty column of a name and type; its value and null vectors are filled by the caller.
Column col(const QString& name, FieldType type)
{
    Column c;
    c.name = name;
    c.type = type;
    return c;
}

// ID (integer), 지역 (text), Value (float), 날짜 (date-time); row 3 is all null.
ResultSet areaRows()
{
    ResultSet r;
    Column id = col("ID", FieldType::Integer);
    Column name = col(QString::fromUtf8("지역"), FieldType::Text);
    Column value = col("Value", FieldType::Float);
    Column when = col(QString::fromUtf8("날짜"), FieldType::DateTime);
    const int ids[] = {3, 1, 2, 0};
    const char* names[] = {"Cdam", "abc", "ABD", nullptr};
    const double values[] = {2.5, -1.25, 10, 0};
    for (int i = 0; i < 4; ++i) {
        // Row 3 is null in every column but ID, and its ID 0 lets ids() still name it.
        const bool null = i == 3;
        id.integers.push_back(ids[i]);
        name.texts.push_back(null ? QString() : QString::fromUtf8(names[i]));
        value.floats.push_back(values[i]);
        // Row 0 falls at midnight and row 1 at 12:30 on the next day, which the conversion checks
        // read.
        when.stamps.push_back(velmora::stampFromDateTime(QDateTime(QDate(2024, 1, 1 + i), QTime(i ? 12 : 0, 30 * i))));
        for (Column* c : {&id, &name, &value, &when})
            c->nulls.push_back(null && c != &id);
    }
    r.columns = {id, name, value, when};
    // The identity order is the fetched order that an empty sort key returns to.
    r.order = {0, 1, 2, 3};
    return r;
}

// Lists the IDs in the current order by reading column 0 through the order vector, which shows a
// sort without moving data.
std::vector<std::int64_t> ids(const ResultSet& r)
{
    std::vector<std::int64_t> out;
    for (auto row : r.order)
        out.push_back(r.columns[0].integers[row]);
    return out;
}

} // namespace

TEST(ResultSet, ValuesNullsAndConversions)
{
    const ResultSet r = areaRows();
    const Column& name = r.columns[1];
    const Column& value = r.columns[2];
    const Column& when = r.columns[3];
    // Column names are found without regard to case, and an unknown name gives -1.
    EXPECT_EQ(r.columnIndex(QString::fromUtf8("지역")), 1);
    EXPECT_EQ(r.columnIndex("VALUE"), 2);
    EXPECT_EQ(r.columnIndex("none"), -1);

    EXPECT_DOUBLE_EQ(value.asFloat(0), 2.5);
    EXPECT_EQ(value.asText(1), "-1.25");
    // The float 2.5 read as an integer rounds to 3.
    EXPECT_EQ(value.asInteger(0), 3);  // rounded
    // Null reads as 0, as empty text, as an invalid date-time.
    EXPECT_EQ(value.asFloat(3), 0.0);
    EXPECT_EQ(name.asText(3), "");
    EXPECT_EQ(when.asFloat(3), 0.0);
    EXPECT_FALSE(when.asDateTime(3).isValid());

    EXPECT_EQ(when.asDateTime(1), QDateTime(QDate(2024, 1, 2), QTime(12, 30)));
    EXPECT_EQ(when.asText(0), "2024-01-01");  // midnight leaves the time out
    EXPECT_EQ(when.asText(1), "2024-01-02 12:30:00");
    EXPECT_DOUBLE_EQ(when.asFloat(0), 45292.0);  // days since 1899-12-30

    // A text column converts only when its text is a number. Surrounding spaces are allowed, but "
    // 12.5 " is not a whole number, so reading it as an integer throws.
    EXPECT_THROW(name.asFloat(0), DbError);
    Column numbers = col("N", FieldType::Text);
    numbers.texts = {" 12.5 ", "7"};
    numbers.nulls = {false, false};
    EXPECT_DOUBLE_EQ(numbers.asFloat(0), 12.5);
    EXPECT_EQ(numbers.asInteger(1), 7);
    EXPECT_THROW(numbers.asInteger(0), DbError);
}

// Sort keys are column names, optionally bracketed, each followed by ASC, DESC or nothing, which
// means ascending, and separated by commas. For "Value" ascending, the null row with ID 0 comes
// first, then -1.25 (ID 1), 2.5 (ID 3) and 10 (ID 2).
TEST(ResultSet, SortPermutesTheOrderOnly)
{
    struct Case {
        const char* keys;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"ID ASC", {0, 1, 2, 3}},
        {"id desc", {3, 2, 1, 0}},
        {"Value", {0, 1, 3, 2}},                    // null first ascending
        {"지역 DESC", {3, 2, 1, 0}},       // without regard to case: Cdam, ABD, abc
        {"[Value] DESC, ID", {2, 3, 1, 0}},
        {"", {3, 1, 2, 0}},                         // back to the fetched order
    };
    ResultSet r = areaRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        r.sort(QString::fromUtf8(c.keys));
        EXPECT_EQ(ids(r), c.ids);
    }
    // Sorting left the column vectors in fetched order.
    EXPECT_EQ(r.columns[0].integers, (std::vector<std::int64_t>{3, 1, 2, 0}));
    // An unknown column in the keys throws.
    EXPECT_THROW(r.sort("Nope ASC"), DbError);
}

// locate returns the first position in the current order whose value matches, or -1. PartialKey
// matches a prefix and CaseInsensitive ignores case, so "ab" finds abc at 1 before ABD. A null
// QVariant matches the null row.
TEST(ResultSet, LocateWholeOrPartialWithOrWithoutCase)
{
    ResultSet r = areaRows();
    r.sort("ID ASC");  // positions now: 0 (null row), 1 abc, 2 ABD, 3 Cdam
    struct Case {
        int column;
        QVariant value;
        int options;
        int position;
    } cases[] = {
        {1, "ABD", LocateNone, 2},
        {1, "abd", LocateNone, -1},
        {1, "abd", CaseInsensitive, 2},
        {1, "AB", PartialKey, 2},
        {1, "ab", PartialKey | CaseInsensitive, 1},
        {1, "b", PartialKey, -1},
        {0, 2, LocateNone, 2},
        {0, "2", LocateNone, 2},
        {2, "10.0", LocateNone, 2},  // numbers compare as numbers
        {2, QVariant(), LocateNone, 0},
        {1, "", PartialKey, 1},       // the null row has no text to begin with anything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(r.locate(c.column, c.value, c.options), c.position);
    }
}

// The Query reads through its result's order: first, next and eof walk the rows, and fields are
// read by name.
TEST(Query, NavigationLocateAndSortOverAResult)
{
    Query q;
    q.result() = areaRows();
    q.first();
    std::vector<QString> seen;
    for (; !q.eof(); q.next())
        seen.push_back(q.asString(QString::fromUtf8("지역")));
    EXPECT_EQ(seen, (std::vector<QString>{"Cdam", "abc", "ABD", ""}));
    // Stepping past the last row sets eof but keeps the last record current.
    EXPECT_EQ(q.recNo(), 3);  // stays on the last row
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.fieldNames(), (QStringList{"ID", QString::fromUtf8("지역"), "Value", QString::fromUtf8("날짜")}));
    EXPECT_TRUE(q.isNull("value"));

    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.asInteger("ID"), 0);

    // A successful locate moves the current record to the row found.
    ASSERT_TRUE(q.locate(QString::fromUtf8("지역"), "ab", PartialKey | CaseInsensitive));
    EXPECT_FALSE(q.eof());
    EXPECT_DOUBLE_EQ(q.asFloat("Value"), -1.25);
    EXPECT_FALSE(q.locate(QString::fromUtf8("지역"), "zz"));
    EXPECT_DOUBLE_EQ(q.asFloat("Value"), -1.25) << "a failed locate does not move";

    // After sorting, the same row stays current at its new position.
    q.sort("ID DESC");
    EXPECT_DOUBLE_EQ(q.asFloat("Value"), -1.25) << "the current record stays current";
    q.first();
    EXPECT_EQ(q.asInteger("id"), 3);
    EXPECT_THROW(q.asFloat("nope"), DbError);
}

// With columns but no rows, eof holds at once, and reads give 0, empty text and null.
TEST(Query, AnEmptyResultReadsAsZero)
{
    Query q;
    q.result().columns = {col("A0311011", FieldType::Float), col("Name", FieldType::Text)};
    q.first();
    EXPECT_TRUE(q.eof());
    q.last();
    EXPECT_EQ(q.asFloat("A0311011"), 0.0);
    EXPECT_EQ(q.asString("Name"), "");
    EXPECT_TRUE(q.isNull("Name"));
}

TEST(Query, NamedParametersAndTheirValues)
{
    Query q;
    // The markers :Name and :name are one parameter, since names ignore case, but each occurrence
    // still becomes its own '?'. The ':no' inside quotes is left alone.
    q.setSql(QString::fromUtf8("select * from Area_A where 날짜 >= :기준날짜 and x = :Name and y = :N and ':no' = :name"));
    EXPECT_EQ(q.parameterNames(), (QStringList{QString::fromUtf8("기준날짜"), "Name", "N"}));
    EXPECT_EQ(q.serverSql(), QString::fromUtf8("select * from Area_A where 날짜 >= ? and x = ? and y = ? and ':no' = ?"));
    q.setParam(QString::fromUtf8("기준날짜"), ParamType::DateTime, QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    q.setParam("NAME", ParamType::Text, "a");  // names without regard to case
    // Setting a name the SQL does not hold throws.
    EXPECT_THROW(q.setParam("missing", ParamType::Text, "x"), DbError);

    // A value that is not of its type fails before anything is sent.
    q.setParam("n", ParamType::Integer, "x12");
    try {
        q.open();
        FAIL() << "opened with a bad integer";
    } catch (const DbError& e) {
        // The bad value is named in the message, which shows the check ran before any connection
        // was tried.
        EXPECT_TRUE(e.message().contains("x12")) << e.message().toStdString();
    }
}

TEST(Query, OpenWithoutAConnectionOrServerFails)
{
    Query q;
    q.setSql("select 1");
    // With no connection set, open throws.
    EXPECT_THROW(q.open(), DbError);
    Connection c;
    // This string has a provider but no server, so opening must fail and leave both the connection
    // and the query inactive.
    c.setConnectionString("Provider=SQLOLEDB.1");
    q.setConnection(&c);
    try {
        q.open();
        FAIL() << "opened without a server";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(c.connected());
    EXPECT_FALSE(q.active());
}
