#pragma once
// The sample monitoring installation: three areas, one measuring position,
// an inclinometer hole of 35 depths, strain gauges, load cells, groundwater
// meters, a structure tiltmeter and a crack gauge, written as the SQLite
// files Sensor_ID.sqlite, ST_Data.sqlite and ST_DataRaw.sqlite.
//
// Reading times are stored as text "YYYY-MM-DD HH:MM:SS" (local time), the
// form the sample server binds date-time parameters in, so that ">=", "<"
// and "<=" compare as they do on SQL Server.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace velmora::sample {

struct GenerationOptions {
    std::string outDir;
    std::uint64_t seed = 1;
    int days = 60;             // span of readings, ending at `end`
    int intervalMinutes = 10;  // one reading per interval
    std::time_t end = 0;       // 0: now
};

// One sensor channel of the installation: its 8-character code (the column
// name in its area table) and its display name (a valid column alias).
struct Channel {
    std::string code;
    std::string displayName;
};

// Every channel, area by area in code order: 70 in A, 38 in B, 3 in C.
const std::vector<Channel>& installationChannels();

// Writes the three files into options.outDir (created when missing). Each
// file is written under a temporary name and renamed when complete, so a
// reader never sees half a database. Throws std::runtime_error on failure.
void generateInstallation(const GenerationOptions& options);

// "YYYY-MM-DD HH:MM:SS" of a local time.
std::string formatReadingTime(std::time_t t);

} // namespace velmora::sample
