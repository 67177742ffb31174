#pragma once
// SQL text as the client writes it: names quoted in brackets, and named
// parameters, where ":Name" becomes a "?" marker. Parameter names are
// letters (Hangul too), digits and underscores. A colon inside a string
// literal, a [bracketed] or "quoted" identifier or a comment is left alone,
// and "::" stands for one literal colon.

#include <QString>
#include <QList>
#include <QStringList>

namespace velmora::data {

struct ParsedSql {
    QString text;        // the statement with "?" in place of each parameter
    QStringList markers; // the parameter name of each "?", in order (repeats kept)
    QList<int> positions; // where each of those "?" stands in text
    QStringList names;   // each distinct name once, in order of first use
};

ParsedSql parseNamedParameters(const QString& sql);

// A name for SQL Server text: in brackets, a closing bracket doubled, so that
// any table, column or database name, or an alias, reads as that one name
// whatever it holds.
QString quoteName(const QString& name);

} // namespace velmora::data
