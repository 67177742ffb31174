/*
 * Rewrites SQL in one pass: quoted runs and comments are copied unchanged, "::" collapses to one
 * colon, and each ":Name" becomes "?" while its name, the index of that "?" in the new text and
 * each distinct name at first use are recorded. quoteName wraps a name in brackets.
 */
#include "platform/data/SqlParams.h"

namespace velmora::data {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
} // namespace

ParsedSql parseNamedParameters(const QString& sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    // Copies a quoted run that ends at `close`, where a doubled `close` is
    // part of the run.
    auto copyQuoted = [&](QChar close) {
        out.text += sql[i++];
        while (i < n) {
            const QChar c = sql[i++];
            out.text += c;
            if (c == close) {
                if (i < n && sql[i] == close) {
                    out.text += sql[i++];
                    continue;
                }
                return;
            }
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            copyQuoted(QLatin1Char('\''));
        } else if (c == QLatin1Char('"')) {
            copyQuoted(QLatin1Char('"'));
        } else if (c == QLatin1Char('[')) {
            copyQuoted(QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline itself is left for the main loop to copy.
            while (i < n && sql[i] != QLatin1Char('\n'))
                out.text += sql[i++];
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the text.
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out.text += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out.text += QLatin1Char(':');
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j == i + 1) {  // a lone colon
                out.text += c;
                ++i;
                continue;
            }
            const QString name = sql.mid(i + 1, j - i - 1);
            // The position is taken before the "?" is appended: "a=:p" gives text "a=?" and
            // position 2.
            out.positions << int(out.text.size());
            out.text += QLatin1Char('?');
            out.markers << name;
            bool known = false;
            // Names repeat in markers but are listed once without regard to case: ":Id or :ID"
            // gives two markers and the one name "Id".
            for (const QString& k : out.names)
                known = known || k.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                out.names << name;
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

QString quoteName(const QString& name)
{
    QString quoted = name;
    // "a]b" becomes "[a]]b]".
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

} // namespace velmora::data
