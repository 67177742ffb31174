/*
 * Checks parseNamedParameters. It replaces each :name marker with '?' and returns the new text,
 * the markers in order of occurrence, the position of each '?' and the distinct names.
 */
#include "platform/data/SqlParams.h"

#include <gtest/gtest.h>

using namespace velmora::data;

// Colons inside quoted strings, bracketed names (where ']]' stays inside), double-quoted names and
// comments are not markers. A doubled colon becomes one colon. A colon followed by a space, or one
// inside an unclosed quote, stays as it is.
TEST(NamedParameters, MarkersAndWhatIsNoParameter)
{
    struct Case {
        const char* sql;
        const char* text;
        QStringList markers;
    } cases[] = {
        {"select * from Area_A where 날짜 >= :기준날짜 and 날짜 < :끝날짜",
         "select * from Area_A where 날짜 >= ? and 날짜 < ?", {"기준날짜", "끝날짜"}},
        {"where a=:P1 or b=:p1", "where a=? or b=?", {"P1", "p1"}},
        {"select '12:30', [a:b], \"c:d\" from t where x=:x", "select '12:30', [a:b], \"c:d\" from t where x=?", {"x"}},
        {"select 'it''s :no' + :yes", "select 'it''s :no' + ?", {"yes"}},
        {"select [a]]:b] , :c", "select [a]]:b] , ?", {"c"}},
        {"-- :no\nselect :yes /* :no */", "-- :no\nselect ? /* :no */", {"yes"}},
        {"select a :: b, x : y", "select a : b, x : y", {}},
        {"select ':unterminated", "select ':unterminated", {}},
        {"select :a,:b_2", "select ?,?", {"a", "b_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const ParsedSql p = parseNamedParameters(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text));
        QStringList expected;
        for (const QString& m : c.markers)
            expected << m;
        EXPECT_EQ(p.markers, expected);
        // There is one position per marker, and each points at a '?' in the rewritten text.
        ASSERT_EQ(p.positions.size(), p.markers.size());
        for (int pos : p.positions)
            EXPECT_EQ(p.text[pos], QLatin1Char('?'));
    }
    // A repeated name (in any case) is one parameter.
    EXPECT_EQ(parseNamedParameters("a=:P1 or b=:p1").names, QStringList{"P1"});
}
