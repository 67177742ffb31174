#pragma once
// The rules of the sensor chart window that need no window: the fixed sensor
// tree of the installation, the split of a tree path, the parts of a sensor
// code that its type decides (channel digit, index rows, the channels a check
// acts on), the series' point styles and random colours, the type presets'
// point bits, the saved chart ranges, the period bounds and the statements
// the window sends. Tested from tables without a window.

#include "common/DayPeriod.h"
#include "common/SensorCode.h"
#include "platform/chart/ChartModel.h"
#include "platform/core/WinColor.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// The sensor index of the chart window: one row per sensor channel of every
// sensor leaf that resolves to a code, in the order the rows were appended,
// with the leaf's absolute node index (`NodeIndex`), the channel's code
// (`SensorCode`, at most 10 characters: a longer code is cut, as the field
// holds no more) and the slot of the channel's series (`SeriesIndex`, empty
// until a series is made for it). Searches scan the rows in order and find
// the first match. (A plain QObject found by its name.)
class SensorIndexTable : public QObject {
public:
    static constexpr int CodeLength = 10;

    explicit SensorIndexTable(QObject* owner = nullptr);

    void open();
    void close();  // the table lives in memory only: closing forgets the rows
    bool active() const { return isOpen; }
    void emptyTable();

    // Appends and posts a row with an empty SeriesIndex; the table must be open.
    void append(int nodeIndex, const QString& code);
    void setSeriesIndex(int row, int slot);

    int rowCount() const { return int(rows.size()); }
    int nodeIndex(int row) const { return rows.at(std::size_t(row)).node; }
    QString sensorCode(int row) const { return rows.at(std::size_t(row)).code; }
    std::optional<int> seriesIndex(int row) const { return rows.at(std::size_t(row)).slot; }

    // The first row with that node index, or that exact code (letter case
    // counts); -1 when none.
    int locateNode(int nodeIndex) const;
    int locateCode(const QString& code) const;

private:
    struct Row {
        int node = 0;
        QString code;
        std::optional<int> slot;
    };
    std::vector<Row> rows;
    bool isOpen = false;
};

namespace velmora::chartview {

// --- The sensor tree of the installation ---------------------------------

struct TreeNodeLayout {
    int level;        // 0 for a root
    const char* text;  // UTF-8
    int stateIndex;   // 0 no check box, 1 unchecked
    bool enabled;
};
inline constexpr int sensorTreeNodeCount = 32;
// The 32 nodes in depth-first order (the absolute indexes); a node's parent
// is the nearest node before it one level up.
const std::array<TreeNodeLayout, sensorTreeNodeCount>& sensorTreeLayout();

// The letter of the area a root stands for: "A", "B", "C" for the roots
// counted 0, 1, 2.
QString rootAreaLetter(int rootIndex);

// --- Tree paths and sensor codes -----------------------------------------

// The four parts of a tree path "area\position\type\sensor\": each is the text
// before the next "\" (empty, with nothing consumed, when no "\" is left);
// anything after the fourth is ignored.
struct SensorPath {
    QString area;
    QString position;
    QString type;
    QString sensor;
};
SensorPath splitSensorPath(const QString& path);

// The sensor types this window makes no codes for (exact names).
bool isExcludedSensorType(const QString& typeName);

// The name the Sensor_Name look-up uses: without its last character (the
// axis letter) for types 9 and 12, else the whole name.
QString sensorLookupName(const QString& sensorName, int type);
// The channel digit: for types 2, 9, 12 and 22 from the name's last
// character ("Y" 2, "Z" 3, anything else 1); for every other type 1.
int channelDigit(const QString& sensorName, int type);

// The code with its last character replaced by `digit`.
QString withChannel(const QString& code, int digit);

// The codes of the index rows of a leaf resolved to `code`, in the order
// they are appended: type 8 the channels 0 to 3; types 2, 15, 22 and 28 the
// code as resolved, then channel 2; any other type the code alone. An
// unreadable type is a ConversionError.
QStringList indexRowCodes(const QString& code);

// The channel codes that checking or unchecking a leaf acts on, from the
// code of the leaf's first index row: type 8 channels 0, 1, 2, 3; types 2,
// 15, 22 and 28 channels 2 then 1. Empty for any other type: the leaf's own
// series alone. An unreadable type is a ConversionError.
QStringList checkChannelCodes(const QString& firstRowCode);

// --- Series -----------------------------------------------------------------

// Columns of these types get no series (type 20 is drawn by the
// displacement window).
bool typeWithoutSeries(int type);

// The area index (0 to 2) of a code: the position of its first character
// among the letters A, B, C; none for any other letter.
std::optional<int> areaIndexOfCode(const QString& code);

// The point style of the series of an area: rectangles for A, circles for
// B, triangles for C (the table of eight styles, by area index mod 8).
velmora::chart::PointStyle pointStyleForArea(int areaIndex);

// The generator of the series' random colours: one for the process, never
// seeded, so a new installation gets the same colours in every run.
std::minstd_rand& seriesColorGenerator();
// Three numbers r1, r2, r3 drawn in this order, each modulo 256:
// r1 * 65536 + r2 * 256 + r3 (r1 the blue, r3 the red of the colour value).
velmora::WinColor drawSeriesColor(std::minstd_rand& generator);

// The ini section of an area's series colours: the letter and "Series Color".
QString seriesColorSection(const QString& areaLetter);

// --- Type presets --------------------------------------------------------

// The point options of a type's ETC value: bit 7 shows the points, bits 0-3
// give their size; everything else is ignored.
struct PointOptions {
    bool visible = false;
    int size = 0;
    bool operator==(const PointOptions&) const = default;
};
PointOptions pointOptionsFromEtc(std::int64_t etc);

// "Value(" + unit + ")".
QString valueAxisTitle(const QString& unit);

// --- Saved ranges, periods, texts -----------------------------------------

// Section ChartRange of the settings ini file and its defaults.
inline constexpr double defaultVMax = 24.0;
inline constexpr double defaultVMin = -24.0;
inline constexpr int defaultMTime = 60;

// The bounds of a period: from 00:00 of the start day to 00:00 of the day
// after the end day (velmora::dayPeriod; both included by the statement).
inline constexpr velmora::PeriodEnd areaPeriodEnd = velmora::PeriodEnd::Included;
struct Period {
    QDateTime start;
    QDateTime end;
};
Period periodBounds(const QDateTime& startPick, const QDateTime& endPick);

// The texts a selected node puts into the status bar's panels 2 and 3.
QString nodePanel2Text(const QString& text, int siblingIndex, int level);
QString nodePanel3Text(const QString& text, int absoluteIndex);

// The statements of the window.
QString areaQuerySql(const QString& letter);        // all readings
QString areaPeriodSql(const QString& letter);       // :STDate to :EDDate
QString sensorTypeListSql();
QString legendTextSql();

// The name of an area's query component.
QString areaQueryName(const QString& letter);

} // namespace velmora::chartview
