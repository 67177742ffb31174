#pragma once
// Named parameters in SQL text: ":Name" becomes a "?" marker. Names are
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

} // namespace velmora::data
