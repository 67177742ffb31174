/*
 * Pure helpers behind the sensor chart window, plus the in-memory sensor index the window fills
 * and searches. The window appends one index row per code that indexRowCodes yields for a leaf.
 * CreateSeries later records each channel's series slot with setSeriesIndex, and the check and
 * click handlers find rows again with locateNode and locateCode. The other functions turn tree
 * paths, sensor codes, type numbers and ETC values into codes, styles, colours and statement texts
 * without touching window state. The one exception is seriesColorGenerator, which holds a single
 * generator shared by every caller.
 */
#include "chartview/ChartViewLogic.h"

#include "common/AreaLetters.h"

// --- SensorIndexTable ---------------------------------------------------------

SensorIndexTable::SensorIndexTable(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("kbmMemTable1"));
}

void SensorIndexTable::open()
{
    isOpen = true;
}

void SensorIndexTable::close()
{
    isOpen = false;
    rows.clear();
}

void SensorIndexTable::emptyTable()
{
    // Unlike close, this clears the rows but leaves the table open, so appends keep working.
    rows.clear();
}

void SensorIndexTable::append(int nodeIndex, const QString& code)
{
    // Only append checks the open flag; the searches, accessors and setSeriesIndex work on
    // whatever rows there are, open or not.
    if (!isOpen)
        throw velmora::Error(QStringLiteral("kbmMemTable1: Cannot perform this operation on a closed dataset"));
    // The stored code is cut to CodeLength, so locateCode with a longer code never finds its row;
    // the slot stays empty until CreateSeries sets it.
    rows.push_back({nodeIndex, code.left(CodeLength), std::nullopt});
}

void SensorIndexTable::setSeriesIndex(int row, int slot)
{
    // rows.at throws std::out_of_range for a row outside 0 to rowCount()-1 instead of adding a
    // row.
    rows.at(std::size_t(row)).slot = slot;
}

int SensorIndexTable::locateNode(int nodeIndex) const
{
    // A multi-channel leaf has several rows with the same node index, and the first appended one
    // wins; that is the row whose code checkChannelCodes is given.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].node == nodeIndex)
            return int(i);
    return -1;
}

int SensorIndexTable::locateCode(const QString& code) const
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code)
            return int(i);
    return -1;
}

namespace velmora::chartview {

// --- The sensor tree -------------------------------------------------------------

const std::array<TreeNodeLayout, sensorTreeNodeCount>& sensorTreeLayout()
{
    // Nodes 0 to 3 (the inclinometer hole of area A) have no check box and
    // are disabled; the roots' texts give way to the area names at set-up.
    static const std::array<TreeNodeLayout, sensorTreeNodeCount> nodes{{
        {0, "1단면A", 0, false},
        {1, "Point_A", 0, false},
        {2, "지중경사계", 0, false},
        {3, "지중경사[00~68]X,Y", 0, false},
        {0, "1단면B", 1, true},
        {1, "Point_A", 1, true},
        {2, "변형률계", 1, true},
        {3, "변형률_B01", 1, true},
        {3, "변형률_B02", 1, true},
        {3, "변형률_B03", 1, true},
        {3, "변형률_B04", 1, true},
        {3, "변형률_B05", 1, true},
        {3, "변형률_B06", 1, true},
        {3, "변형률_B07", 1, true},
        {3, "변형률_B08", 1, true},
        {2, "하중계", 1, true},
        {3, "하중_B01", 1, true},
        {3, "하중_B02", 1, true},
        {3, "하중_B03", 1, true},
        {3, "하중_B04", 1, true},
        {3, "하중_B05", 1, true},
        {3, "하중_B06", 1, true},
        {3, "하중_B07", 1, true},
        {2, "지하수위계", 1, true},
        {3, "지하수위_B01", 1, true},
        {3, "지하수위_B02", 1, true},
        {0, "2단면", 1, true},
        {1, "Point_A", 1, true},
        {2, "구조물경사계", 1, true},
        {3, "구조물경사_C01", 1, true},
        {2, "균열계", 1, true},
        {3, "균열_C01", 1, true},
    }};
    // A function-local static, built on the first call and shared by all callers for the rest of
    // the run.
    return nodes;
}

QString rootAreaLetter(int rootIndex)
{
    // A plain offset from 'A': root 2 gives u'A' + 2, the letter C.
    return QString(QChar(u'A' + rootIndex));
}

// --- Tree paths and sensor codes ---------------------------------------------

SensorPath splitSensorPath(const QString& path)
{
    QString rest = path;
    // Each call returns the text before the next backslash and drops it, along with that
    // backslash, from rest. For "B\P\x\y\" the four calls give B, P, x, y; for "B\P\x\y" without
    // the trailing backslash the sensor part comes out empty.
    auto next = [&rest] {
        const qsizetype at = rest.indexOf(QLatin1Char('\\'));
        if (at < 0)
            return QString();
        const QString part = rest.left(at);
        rest = rest.mid(at + 1);
        return part;
    };
    SensorPath p;
    p.area = next();
    p.position = next();
    p.type = next();
    p.sensor = next();
    return p;
}

bool isExcludedSensorType(const QString& typeName)
{
    // These are the same three names that sensorTypeListSql filters out of the type list.
    return typeName == QStringLiteral("지중경사계") || typeName == QStringLiteral("내공변위계") || typeName == QStringLiteral("도상침하계");
}

QString sensorLookupName(const QString& sensorName, int type)
{
    // For name "S01Y" and type 9 the look-up uses "S01".
    if (type == 9 || type == 12)
        return sensorName.left(sensorName.size() - 1);
    return sensorName;
}

int channelDigit(const QString& sensorName, int type)
{
    if (type != 2 && type != 9 && type != 12 && type != 22)
        return 1;
    // Only the last character counts, and the test is case-sensitive, so a name ending in "y" gets
    // digit 1.
    const QString last = sensorName.right(1);
    if (last == QLatin1String("Y"))
        return 2;
    if (last == QLatin1String("Z"))
        return 3;
    return 1;
}

QString withChannel(const QString& code, int digit)
{
    // Code "abc1" with digit 2 gives "abc2"; a digit of 10 or more makes the code one character
    // longer per extra digit.
    return code.left(code.size() - 1) + QString::number(digit);
}

namespace {
bool twoChannelType(int type)
{
    // These are the types whose leaf has channels 1 and 2; indexRowCodes and checkChannelCodes
    // both use it, so they agree on which types have two channels.
    return type == 2 || type == 15 || type == 22 || type == 28;
}
} // namespace

QStringList indexRowCodes(const QString& code)
{
    const int type = velmora::sensorTypeOf(code);
    // Type 8 lists channels 0 to 3 in place of the resolved code, so the leaf's first row is
    // channel 0.
    if (type == 8)
        return {withChannel(code, 0), withChannel(code, 1), withChannel(code, 2), withChannel(code, 3)};
    // The resolved code stays first, so the leaf's first row, found by locateNode, carries the
    // code as resolved.
    if (twoChannelType(type))
        return {code, withChannel(code, 2)};
    return {code};
}

QStringList checkChannelCodes(const QString& firstRowCode)
{
    const int type = velmora::sensorTypeOf(firstRowCode);
    if (type == 8)
        return {withChannel(firstRowCode, 0), withChannel(firstRowCode, 1), withChannel(firstRowCode, 2),
                withChannel(firstRowCode, 3)};
    if (twoChannelType(type))
        return {withChannel(firstRowCode, 2), withChannel(firstRowCode, 1)};
    return {};
}

// --- Series -----------------------------------------------------------------------

bool typeWithoutSeries(int type)
{
    return type == 20 || type == 12 || type == 22;
}

std::optional<int> areaIndexOfCode(const QString& code)
{
    const QString first = code.left(1);
    // Only the first three AreaLetters entries are compared; an empty code or any other first
    // letter gives none.
    for (int a = 0; a < 3; ++a)
        if (first == velmora::AreaLetters[std::size_t(a)])
            return a;
    return std::nullopt;
}

velmora::chart::PointStyle pointStyleForArea(int areaIndex)
{
    using velmora::chart::PointStyle;
    static constexpr PointStyle styles[velmora::chart::pointStyleCount] = {
        PointStyle::Rectangle,    PointStyle::Circle,        PointStyle::Triangle,
        PointStyle::DownTriangle, PointStyle::Diamond,       PointStyle::LeftTriangle,
        PointStyle::RightTriangle, PointStyle::Hexagon};
    // Area 0 gets Rectangle, 1 Circle, 2 Triangle; the modulo keeps indexes of 8 and above inside
    // the table.
    return styles[areaIndex % velmora::chart::pointStyleCount];
}

std::minstd_rand& seriesColorGenerator()
{
    // Default construction uses the standard's fixed default seed for minstd_rand.
    static std::minstd_rand generator;
    return generator;
}

velmora::WinColor drawSeriesColor(std::minstd_rand& generator)
{
    const auto r1 = std::int32_t(generator() % 256);
    const auto r2 = std::int32_t(generator() % 256);
    const auto r3 = std::int32_t(generator() % 256);
    // Each part is 0 to 255, so the value fits in 24 bits; for example, 1, 2, 3 gives 65536 + 512
    // + 3 = 66051.
    return r1 * 65536 + r2 * 256 + r3;
}

QString seriesColorSection(const QString& areaLetter)
{
    return areaLetter + QStringLiteral("Series Color");
}

// --- Type presets -----------------------------------------------------------------

PointOptions pointOptionsFromEtc(std::int64_t etc)
{
    const auto low = std::uint8_t(std::uint64_t(etc) & 0xff);
    // For etc 0x10085 the low byte is 0x85: bit 7 is set and the low nibble is 5, so points are
    // visible at size 5.
    return {(low & 0x80) != 0, low & 0x0f};
}

QString valueAxisTitle(const QString& unit)
{
    return QStringLiteral("Value(") + unit + QLatin1Char(')');
}

// --- Saved ranges, periods, texts ---------------------------------------------

Period periodBounds(const QDateTime& startPick, const QDateTime& endPick)
{
    // Only the dates of the picks are used, so their times of day make no difference.
    const velmora::DayPeriod p = velmora::dayPeriod(startPick.date(), endPick.date(), areaPeriodEnd);
    return {p.start, p.end};
}

QString nodePanel2Text(const QString& text, int siblingIndex, int level)
{
    // Text "Point_A", sibling 0 and level 1 give "Point_A  0(1)".
    return text + QStringLiteral("  ") + QString::number(siblingIndex) + QLatin1Char('(') + QString::number(level) +
           QLatin1Char(')');
}

QString nodePanel3Text(const QString& text, int absoluteIndex)
{
    return text + QStringLiteral("  ") + QString::number(absoluteIndex);
}

QString areaQuerySql(const QString& letter)
{
    // For letter "B" this gives "Select * from Area_B;".
    return QStringLiteral("Select * from Area_") + letter + QLatin1Char(';');
}

QString areaPeriodSql(const QString& letter)
{
    // It uses the same areaPeriodEnd as periodBounds, so the bounds put into STDate and EDDate
    // match how the condition treats its end.
    return QStringLiteral("Select * from Area_") + letter + QStringLiteral(" where ")
        + velmora::dayPeriodCondition(QStringLiteral("날짜"), QStringLiteral("STDate"), QStringLiteral("EDDate"), areaPeriodEnd)
        + QLatin1Char(';');
}

QString sensorTypeListSql()
{
    return QStringLiteral("select * from Sensor_Type where Count <> 0 AND Type <> '지중경사계' AND  Type <> '내공변위계' AND  "
              "Type <> '도상침하계' order by ID;");
}

QString legendTextSql()
{
    // Two named parameters, filled by DBChart1GetLegendText: Code, the full sensor code, and
    // ArCode, its first letter.
    return QStringLiteral("Select * from Sensor_Info a, Area b  where a.센서코드 = :Code AND b.ID = :ArCode;");
}

QString areaQueryName(const QString& letter)
{
    // Letter "A" gives "Area_A_Qry".
    return QStringLiteral("Area_") + letter + QStringLiteral("_Qry");
}

} // namespace velmora::chartview
