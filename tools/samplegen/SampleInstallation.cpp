/*
 * Generates a deterministic sample monitoring installation and writes it as three SQLite files. A
 * fixed channel table, built once in models(), drives both the sensor catalogue and the column
 * layout of the per-area reading tables. readingTimes lays out one shared time grid with outages.
 * writeReadings then evaluates synthetic physical curves for each channel and time, and for the
 * raw file passes them through a per-channel logger gain and offset. Every random choice comes
 * from hashing the seed with a channel, time or day, so equal options and end time give equal
 * files. Each file is filled inside one transaction and renamed into place only after it is
 * closed.
 */
#include "SampleInstallation.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace velmora::sample {

namespace {

constexpr double kPi = 3.14159265358979323846;

// --- deterministic noise ---------------------------------------------------

std::uint64_t mix(std::uint64_t x)
{
    // Scrambles x with add, xor-shift and multiply steps so that neighbouring inputs give
    // unrelated 64-bit outputs; the same input always gives the same output.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Chains mix so that each of a, b and c feeds into the result, letting callers derive independent
// streams from one seed by varying b or c.
std::uint64_t hash3(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    return mix(mix(mix(a) ^ b) ^ c);
}

// Uniform in [0, 1).
double uniform(std::uint64_t h)
{
    // Keeps the top 53 bits and scales them by 2^-53, so the result is a multiple of 2^-53 and
    // strictly below 1.
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

// Standard normal from a hash (Box-Muller).
double normal(std::uint64_t h)
{
    // The floor of 1e-12 keeps log away from zero when the hash yields 0; the second uniform comes
    // from mix(h) so it differs from the first.
    const double u1 = std::max(uniform(h), 1e-12);
    const double u2 = uniform(mix(h));
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

// --- the installation -------------------------------------------------------

enum class Kind { Inclinometer, Strain, LoadCell, Groundwater, Tiltmeter, Crack };

// One channel's catalogue entry plus what the value curves need: its area letter, sensor kind,
// number within the kind and channel digit.
struct ChannelModel {
    Channel channel;
    char area;
    Kind kind;
    int sensor;   // sensor number within its type (depth order in the hole)
    int digit;    // channel digit
};

std::string two(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Built once on first call and shared afterwards; this order (A, then B strain, groundwater and
// load cells, then C) is the column order of the area tables and of installationChannels.
const std::vector<ChannelModel>& models()
{
    static const std::vector<ChannelModel> all = [] {
        std::vector<ChannelModel> v;
        // 35 inclinometer depths, each with an X (digit 1) and a Y (digit 2) channel; the display
        // name carries the depth in metres, so nn 35 gives "68".
        for (int nn = 1; nn <= 35; ++nn)
            for (int ch = 1; ch <= 2; ++ch)
                v.push_back({{"A2011" + two(nn) + char('0' + ch),
                              "지중경사" + two((nn - 1) * 2) + (ch == 1 ? "X" : "Y")},
                             'A', Kind::Inclinometer, nn, ch});
        for (int nn = 1; nn <= 8; ++nn)
            v.push_back({{"B0311" + two(nn) + "1", "변형률_B" + two(nn)}, 'B', Kind::Strain, nn, 1});
        for (int nn = 1; nn <= 2; ++nn)
            v.push_back({{"B0511" + two(nn) + "1", "지하수위_B" + two(nn)}, 'B', Kind::Groundwater, nn, 1});
        static const char* loadNames[] = {"R", "a", "b", "c"};
        // Each load cell has digit 0 for the resultant R and digits 1 to 3 for gauges a, b and c;
        // for example, nn 3 and ch 2 give code B0811032.
        for (int nn = 1; nn <= 7; ++nn)
            for (int ch = 0; ch <= 3; ++ch)
                v.push_back({{"B0811" + two(nn) + char('0' + ch), "하중_B" + two(nn) + "_" + loadNames[ch]},
                             'B', Kind::LoadCell, nn, ch});
        v.push_back({{"C0211011", "구조물경사_C01_X"}, 'C', Kind::Tiltmeter, 1, 1});
        v.push_back({{"C0211012", "구조물경사_C01_Y"}, 'C', Kind::Tiltmeter, 1, 2});
        v.push_back({{"C1411011", "균열_C01"}, 'C', Kind::Crack, 1, 1});
        return v;
    }();
    return all;
}

// Physical value of one channel at a time. `days` counts from the start of
// the span, `dayFraction` is the local time of day (0..1), `yearFraction`
// the local day of the year (0..1).
struct Clock {
    double days;
    double dayFraction;
    double yearFraction;
};

// Folds the channel code into a number (base 131 over its bytes), then hashes it with the seed and
// 1000 + which, so each `which` is a separate fixed draw in [0, 1) for this channel, identical in
// every call and in both reading files.
double channelParam(std::uint64_t seed, const ChannelModel& m, int which)
{
    std::uint64_t code = 0;
    for (char c : m.channel.code)
        code = code * 131 + std::uint8_t(c);
    return uniform(hash3(seed, code, 1000 + which));
}

double physicalValue(std::uint64_t seed, const ChannelModel& m, const Clock& c, double noise)
{
    // The daily term peaks at dayFraction 0.625, i.e. 15:00; the seasonal term peaks at
    // yearFraction 0.55.
    const double daily = std::sin(2.0 * kPi * (c.dayFraction - 0.375)); // warmest mid-afternoon
    const double seasonal = std::sin(2.0 * kPi * (c.yearFraction - 0.3));
    switch (m.kind) {
    case Kind::Inclinometer: {
        // Segment displacement: a shear zone around 24 m that grows over
        // time, a little creep above it, nothing at the fixed bottom.
        const double depth = (m.sensor - 1) * 2.0;
        // Growth rises fast, then linearly: at 90 days it is 1 − e^−1 + 0.18 ≈ 0.81. Sensor 13
        // sits at 24 m and gets the full shear of 6; sensor 35 at 68 m gets no creep and no
        // offset.
        const double growth = (1.0 - std::exp(-c.days / 90.0)) + 0.002 * c.days;
        const double shear = 6.0 * std::exp(-(depth - 24.0) * (depth - 24.0) / 18.0);
        const double creep = 0.8 * std::max(0.0, 1.0 - depth / 68.0);
        // The Y channel (digit 2) moves 35 % as much as X.
        const double share = m.digit == 1 ? 1.0 : 0.35;
        const double offset = (channelParam(seed, m, 1) - 0.5) * 0.4 * (1.0 - depth / 68.0);
        return offset + share * growth * (shear + creep) + 0.03 * noise;
    }
    case Kind::Strain: {
        const double base = 50.0 + 200.0 * channelParam(seed, m, 1);
        return base + 12.0 * daily + 30.0 * seasonal + 0.05 * c.days + 1.5 * noise;
    }
    case Kind::LoadCell: {
        // Channel 0 is the resultant of the three gauges a, b, c.
        auto gauge = [&](int digit) {
            ChannelModel g = m;
            g.channel.code.back() = char('0' + digit);
            const double base = 30.0 + 15.0 * channelParam(seed, g, 1);
            return base + 0.6 * daily - 0.01 * c.days;
        };
        if (m.digit == 0)
            return gauge(1) + gauge(2) + gauge(3) + 0.25 * noise;
        return gauge(m.digit) + 0.15 * noise;
    }
    case Kind::Groundwater: {
        const double base = -3.5 - 1.5 * channelParam(seed, m, 1);
        // Rain: a rise every few weeks that drains over two days.
        const double sinceRain = std::fmod(c.days + 20.0 * channelParam(seed, m, 2), 17.0);
        return base + 0.9 * seasonal + 0.4 * std::exp(-sinceRain / 2.0) + 0.005 * noise;
    }
    case Kind::Tiltmeter: {
        // X tilts by 0.004 per day and Y by −0.002 per day.
        const double drift = m.digit == 1 ? 0.004 : -0.002;
        return drift * c.days + 0.05 * daily + 0.01 * noise;
    }
    case Kind::Crack:
        return 0.35 + 0.8 * (1.0 - std::exp(-c.days / 120.0)) + 0.001 * c.days + 0.01 * daily + 0.005 * noise;
    }
    // Reached only if kind holds a value outside the enum.
    return 0.0;
}

// The logger's uncalibrated value: a gain and offset of its own per channel
// and more noise.
double rawValue(std::uint64_t seed, const ChannelModel& m, double physical, double noise)
{
    // Gain falls in [0.9, 1.1) and offset in [−10, 10), fixed per channel by parameters 3 and 4;
    // scale sets the extra logger noise per kind on top of the noise already in `physical`.
    const double gain = 0.9 + 0.2 * channelParam(seed, m, 3);
    const double offset = (channelParam(seed, m, 4) - 0.5) * 20.0;
    double scale = 1.0;
    switch (m.kind) {
    case Kind::Inclinometer: scale = 0.1; break;
    case Kind::Strain: scale = 5.0; break;
    case Kind::LoadCell: scale = 0.6; break;
    case Kind::Groundwater: scale = 0.03; break;
    case Kind::Tiltmeter: scale = 0.05; break;
    case Kind::Crack: scale = 0.02; break;
    }
    return offset + gain * physical + scale * noise;
}

// --- SQLite helpers ---------------------------------------------------------

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

void check(sqlite3* db, int rc, const char* what)
{
    // SQLITE_DONE and SQLITE_ROW come from sqlite3_step and count as success here as well.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    // The error text is copied before sqlite3_free; the exception quotes at most the first 200
    // characters of the SQL.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql.substr(0, 200));
    }
}

Stmt prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), "prepare");
    return Stmt(s);
}

Db openFresh(const std::filesystem::path& path)
{
    // Any existing file is deleted first, so the database always starts empty; sqlite3_open can
    // return a handle even on failure, and that handle is closed here.
    std::filesystem::remove(path);
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : "out of memory";
        sqlite3_close(raw);
        throw std::runtime_error("cannot create " + path.string() + ": " + msg);
    }
    Db db(raw);
    // No journal and no syncing: the file is only a temporary until writeDatabase renames it.
    exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    return db;
}

// Writes a database under a temporary name and renames it into place.
void writeDatabase(const std::filesystem::path& dir, const std::string& name,
                   const std::function<void(sqlite3*)>& fill)
{
    const auto finalPath = dir / (name + ".sqlite");
    const auto tmpPath = dir / (name + ".sqlite.tmp");
    {
        Db db = openFresh(tmpPath);
        exec(db.get(), "BEGIN");
        fill(db.get());
        exec(db.get(), "COMMIT");
    }
    std::filesystem::rename(tmpPath, finalPath);
}

void writeSensorId(sqlite3* db)
{
    // Text compares without regard to case, as under the server's collation.
    exec(db, "CREATE TABLE Area (ID NVARCHAR(2) COLLATE NOCASE PRIMARY KEY, 지역 NVARCHAR(50) COLLATE NOCASE NOT NULL);"
             "INSERT INTO Area VALUES ('A','1단면A'),('B','1단면B'),('C','2단면');"
             "CREATE TABLE Position_Name (ID INT PRIMARY KEY, Name NVARCHAR(50) COLLATE NOCASE NOT NULL);"
             "INSERT INTO Position_Name VALUES (11,'Point_A');");
    // Display presets per type: value-axis range, time span in minutes,
    // alarm band, point options (bit 7 shows points, bits 0-3 their size)
    // and the axis unit. Types 21 and 23 are known to the system but not
    // installed here; type 7 is switched off (Count 0).
    exec(db, "CREATE TABLE Sensor_Type (ID INT PRIMARY KEY, Type NVARCHAR(50) COLLATE NOCASE NOT NULL,"
             " Count INT NOT NULL, VMin FLOAT, VMax FLOAT, MTime INT, \"Limit\" FLOAT, ETC INT,"
             " Unit NVARCHAR(20) COLLATE NOCASE);"
             "INSERT INTO Sensor_Type VALUES"
             " (2,'구조물경사계',1,-2,2,10080,1.0,131,'mm'),"
             " (3,'변형률계',8,-100,400,10080,300,0,'με'),"
             " (5,'지하수위계',2,-8,0,43200,1.0,0,'m'),"
             " (7,'온도계',0,-20,40,1440,30,0,'℃'),"
             " (8,'하중계',7,0,200,10080,150,130,'t'),"
             " (14,'균열계',1,0,3,43200,2.0,130,'mm'),"
             " (20,'지중경사계',35,-20,20,10080,10,0,'mm'),"
             " (21,'내공변위계',4,-50,50,10080,20,0,'mm'),"
             " (23,'도상침하계',2,-30,30,10080,10,0,'mm');");
    // No primary key: ID counts within each type, so several rows share ID 1.
    exec(db, "CREATE TABLE Sensor_Name (ID INT NOT NULL, 지역_ID NVARCHAR(2) COLLATE NOCASE NOT NULL,"
             " 센서명 NVARCHAR(50) COLLATE NOCASE NOT NULL, 센서타입_ID INT NOT NULL);");
    // One prepared statement is reused for every row: bind, step, then reset so the next call can
    // bind again.
    auto ins = prepare(db, "INSERT INTO Sensor_Name VALUES (?,?,?,?)");
    auto addName = [&](int id, const char* area, const std::string& name, int type) {
        sqlite3_bind_int(ins.get(), 1, id);
        sqlite3_bind_text(ins.get(), 2, area, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins.get(), 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins.get(), 4, type);
        check(db, sqlite3_step(ins.get()), "Sensor_Name");
        sqlite3_reset(ins.get());
    };
    // The whole inclinometer hole is a single Sensor_Name row, while Sensor_Info below has one row
    // per channel.
    addName(1, "A", "지중경사[00~68]X,Y", 20);
    for (int nn = 1; nn <= 8; ++nn)
        addName(nn, "B", "변형률_B" + two(nn), 3);
    for (int nn = 1; nn <= 7; ++nn)
        addName(nn, "B", "하중_B" + two(nn), 8);
    for (int nn = 1; nn <= 2; ++nn)
        addName(nn, "B", "지하수위_B" + two(nn), 5);
    addName(1, "C", "구조물경사_C01", 2);
    addName(1, "C", "균열_C01", 14);

    exec(db, "CREATE TABLE Sensor_Info (센서코드 NVARCHAR(10) COLLATE NOCASE PRIMARY KEY,"
             " 센서명 NVARCHAR(50) COLLATE NOCASE NOT NULL);");
    auto info = prepare(db, "INSERT INTO Sensor_Info VALUES (?,?)");
    for (const auto& m : models()) {
        sqlite3_bind_text(info.get(), 1, m.channel.code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(info.get(), 2, m.channel.displayName.c_str(), -1, SQLITE_TRANSIENT);
        check(db, sqlite3_step(info.get()), "Sensor_Info");
        sqlite3_reset(info.get());
    }
}

struct Reading {
    std::time_t time;
    Clock clock;
    std::uint64_t key;  // the reading's own noise key
    bool recent;        // among the newest readings: never null
};

std::vector<Reading> readingTimes(const GenerationOptions& o)
{
    // Worked example: a 10-minute interval gives step 600; an end of 14:37:25 local is cut back
    // 445 s to 14:30:00, and 60 days give 8640 readings, the last exactly at end.
    const std::int64_t step = std::int64_t(o.intervalMinutes) * 60;
    std::time_t end = o.end ? o.end : std::time(nullptr);
    // Readings fall on whole intervals of local time.
    std::tm lt{};
    localtime_r(&end, &lt);
    const std::int64_t secondOfDay = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
    end -= secondOfDay % step;
    const std::int64_t count = std::int64_t(o.days) * 86400 / step;
    const std::time_t start = end - (count - 1) * step;

    // One outage of three hours at 40 % of the span, so that even a short
    // span has a gap.
    const std::time_t forcedGap = start + (end - start) * 2 / 5;

    std::vector<Reading> out;
    out.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::time_t t = start + i * step;
        std::tm tm{};
        localtime_r(&t, &tm);
        const double dayFraction = (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
        // Logger outages: about one day in twelve loses a few hours; none
        // within the last two days.
        const std::int64_t absDay = (std::int64_t(t) + tm.tm_gmtoff) / 86400;
        const std::uint64_t dayHash = hash3(o.seed, 77, std::uint64_t(absDay));
        if (end - t > 2 * 86400 && t >= forcedGap && t < forcedGap + 3 * 3600)
            continue;
        if (end - t > 2 * 86400 && uniform(dayHash) < 1.0 / 12.0) {
            // An outage starts between 0.1 and 0.8 of the day and lasts 2 to 5 hours.
            const double outageStart = 0.1 + 0.7 * uniform(mix(dayHash));
            const double outageLength = (2.0 + 3.0 * uniform(mix(mix(dayHash)))) / 24.0;
            if (dayFraction >= outageStart && dayFraction < outageStart + outageLength)
                continue;
        }
        Reading r;
        r.time = t;
        // days is 0 at the first grid slot; yearFraction divides tm_yday by 365.25.
        r.clock = {double(t - start) / 86400.0, dayFraction, tm.tm_yday / 365.25};
        r.key = hash3(o.seed, 0x5EED, std::uint64_t(t));
        // True for the last three grid slots only; writeReadings never writes null into them.
        r.recent = end - t < 3 * step;
        out.push_back(r);
    }
    return out;
}

void writeReadings(sqlite3* db, const GenerationOptions& o, const std::vector<Reading>& times, bool raw)
{
    // One table per area (Area_A, Area_B, Area_C), with the date column first and one FLOAT column
    // per channel named by its code.
    for (char area : {'A', 'B', 'C'}) {
        std::vector<const ChannelModel*> cols;
        for (const auto& m : models())
            if (m.area == area)
                cols.push_back(&m);
        const std::string table = std::string("Area_") + area;
        std::string create = "CREATE TABLE " + table + " (날짜 DATETIME NOT NULL";
        std::string insert = "INSERT INTO " + table + " VALUES (?";
        for (const auto* m : cols) {
            create += ", " + m->channel.code + " FLOAT";
            insert += ",?";
        }
        exec(db, create + ");");
        exec(db, "CREATE INDEX " + table + "_날짜 ON " + table + " (날짜);");
        auto ins = prepare(db, insert + ")");

        // One stuck groundwater meter: a day of empty readings in the middle.
        const double faultDay = 0.5 * (times.empty() ? 0.0 : times.back().clock.days);
        for (const auto& r : times) {
            const std::string when = formatReadingTime(r.time);
            sqlite3_bind_text(ins.get(), 1, when.c_str(), -1, SQLITE_TRANSIENT);
            // Parameter 1 is the date, so channel columns bind from 2; i also feeds the hashes, so
            // each column gets its own noise.
            int i = 2;
            for (const auto* m : cols) {
                // h includes raw, so random drops (about 1 in 2000) and logger noise differ
                // between the two files, while the physical noise below always uses 1 and is the
                // same in both.
                const std::uint64_t h = hash3(r.key, std::uint64_t(i), raw ? 2 : 1);
                const bool dropped = !r.recent
                    && (uniform(mix(h)) < 0.0005
                        || (m->channel.code == "B0511021" && r.clock.days >= faultDay
                            && r.clock.days < faultDay + 1.0));
                if (dropped) {
                    sqlite3_bind_null(ins.get(), i);
                } else {
                    const double noise = normal(hash3(r.key, std::uint64_t(i), 1));
                    double v = physicalValue(o.seed, *m, r.clock, noise);
                    if (raw)
                        v = rawValue(o.seed, *m, v, normal(h));
                    // Rounded to four decimals; for example, 12.345678 is stored as 12.3457.
                    sqlite3_bind_double(ins.get(), i, std::round(v * 10000.0) / 10000.0);
                }
                ++i;
            }
            check(db, sqlite3_step(ins.get()), table.c_str());
            sqlite3_reset(ins.get());
        }
    }
}

} // namespace

const std::vector<Channel>& installationChannels()
{
    // Built once from models(), so codes and order match the table columns.
    static const std::vector<Channel> channels = [] {
        std::vector<Channel> v;
        for (const auto& m : models())
            v.push_back(m.channel);
        return v;
    }();
    return channels;
}

std::string formatReadingTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void generateInstallation(const GenerationOptions& options)
{
    // Checked here as well as in main, since readingTimes divides by the step and needs at least
    // one reading.
    if (options.days < 1 || options.intervalMinutes < 1 || options.intervalMinutes > 1440)
        throw std::runtime_error("days must be at least 1 and the interval 1 to 1440 minutes");
    const std::filesystem::path dir(options.outDir);
    std::filesystem::create_directories(dir);
    // Computed once and shared, so both reading files get the same time rows and outages.
    const auto times = readingTimes(options);
    // Each file is complete and renamed before the next one starts.
    writeDatabase(dir, "Sensor_ID", writeSensorId);
    writeDatabase(dir, "ST_Data", [&](sqlite3* db) { writeReadings(db, options, times, false); });
    writeDatabase(dir, "ST_DataRaw", [&](sqlite3* db) { writeReadings(db, options, times, true); });
}

} // namespace velmora::sample
