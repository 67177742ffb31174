#pragma once
// The grid's rules that need no window: where the find dialog's next hit is,
// whether a cell's shown text matches what is sought, and how a column title
// breaks into lines that fit its column.

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace velmora::widgets {

// What the find dialog looks for.
struct FindRequest {
    QString text;             // never empty when searched
    bool matchCase = false;   // upper and lower case differ
    bool wholeCell = false;   // the cell's whole text, not a part of it
    bool forward = true;      // towards the last row, else towards the first
    int column = -1;          // one column (0-based place on screen), or -1: all
};

// True when `cell` holds the sought text: equal to it with wholeCell, else
// containing it; letters compared as matchCase says. An empty sought text
// matches nothing.
bool textMatches(QStringView cell, QStringView sought, bool matchCase, bool wholeCell);

// A cell by row and column place (both 0-based).
struct CellPlace {
    int row = 0;
    int column = 0;
    bool operator==(const CellPlace&) const = default;
};

// The first row whose cell in `column` holds the sought text, walking from
// row `first` to row `last`, both included (first > last walks up); no
// value: none of them.
using ColumnSearch = std::function<std::optional<int>(int column, int first, int last)>;

// The next cell after `from` in reading order (along a row, then the next
// row) or, with forward false, the one before it, that holds the text, each
// column searched on its own by `search`; the cell `from` itself is not
// tried. With request.column >= 0 only that column is searched. The walk
// stops at the grid's first or last cell (it does not go round). A `from`
// outside the grid starts before the first cell (forward) or after the last
// one (backward). No value: no cell holds the text, or the grid has no rows
// or columns.
std::optional<CellPlace> findCell(int rowCount, int columnCount, CellPlace from, const FindRequest& request,
                                  const ColumnSearch& search);

// A title broken into the lines it takes in a column of this width
// (pixels, in the metrics' font): words go whole where they fit, breaking at
// blanks and after '_', '-', '/' and ')'; a word wider than the column is cut
// between characters. Every line is at most `width` wide unless one character
// alone is wider. An empty title is one empty line; a width below one pixel
// gives the title on one line.
QStringList wrapTitle(const QString& title, int width, const QFontMetrics& metrics);

} // namespace velmora::widgets
