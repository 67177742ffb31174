// The grid's window-free rules: the find dialog's walk and match, and the
// titles broken into lines.

#include "platform/widgets/GridRules.h"

namespace velmora::widgets {

bool textMatches(QStringView cell, QStringView sought, bool matchCase, bool wholeCell)
{
    if (sought.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (wholeCell)
        return cell.size() == sought.size() && cell.compare(sought, cs) == 0;
    return cell.contains(sought, cs);
}

std::optional<CellPlace> findCell(int rowCount, int columnCount, CellPlace from, const FindRequest& request,
                                  const ColumnSearch& search)
{
    if (rowCount <= 0 || columnCount <= 0 || request.column >= columnCount)
        return std::nullopt;
    const bool inside = from.row >= 0 && from.row < rowCount && from.column >= 0 && from.column < columnCount;
    const int firstColumn = request.column >= 0 ? request.column : 0;
    const int lastColumn = request.column >= 0 ? request.column : columnCount - 1;
    std::optional<CellPlace> best;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        // A column's cell in the row of `from` comes after `from` when it
        // stands to the right of it (before it when to the left). Columns
        // further right need a row nearer than the best so far to win.
        if (request.forward) {
            const int first = !inside ? 0 : (c > from.column ? from.row : from.row + 1);
            const int last = best ? best->row - 1 : rowCount - 1;
            if (first > last)
                continue;
            if (const std::optional<int> row = search(c, first, last))
                best = CellPlace{*row, c};
        } else {
            const int first = !inside ? rowCount - 1 : (c < from.column ? from.row : from.row - 1);
            const int last = best ? best->row : 0;
            if (first < last)
                continue;
            if (const std::optional<int> row = search(c, first, last))
                best = CellPlace{*row, c};
        }
    }
    return best;
}

namespace {

bool breaksAfter(QChar c)
{
    return c.isSpace() || c == u'_' || c == u'-' || c == u'/' || c == u')';
}

QStringView trimmedEnd(QStringView s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

QStringList wrapTitle(const QString& title, int width, const QFontMetrics& metrics)
{
    if (width < 1 || metrics.horizontalAdvance(title) <= width)
        return {title};
    QStringList lines;
    QStringView rest(title);
    while (!rest.isEmpty()) {
        if (metrics.horizontalAdvance(rest.toString()) <= width) {
            lines << rest.toString();
            break;
        }
        // The longest start that fits, one character at least (a surrogate
        // pair stays whole).
        qsizetype fit = 0;
        for (qsizetype n = 1; n <= rest.size(); ++n) {
            if (n < rest.size() && rest[n - 1].isHighSurrogate())
                continue;
            if (metrics.horizontalAdvance(trimmedEnd(rest.first(n)).toString()) > width)
                break;
            fit = n;
        }
        if (fit == 0)
            fit = rest.size() > 1 && rest[0].isHighSurrogate() ? 2 : 1;
        // Cut at the last break within it, if any, else between characters;
        // a blank just past it is a break too.
        qsizetype cut = fit;
        if (fit < rest.size() && !rest[fit].isSpace()) {
            for (qsizetype k = fit; k > 0; --k)
                if (breaksAfter(rest[k - 1])) {
                    cut = k;
                    break;
                }
        }
        const QStringView line = trimmedEnd(rest.first(cut));
        if (!line.isEmpty())
            lines << line.toString();
        rest = rest.sliced(cut);
        while (!rest.isEmpty() && rest.front().isSpace())
            rest = rest.sliced(1);
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace velmora::widgets
