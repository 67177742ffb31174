#pragma once
// A small installation of our own for the displacement window's tests: the
// hole's 70 sensors (some display names needing quotes in SQL), a sensor of
// another hole, and Area_A readings placed around the cases the tests look
// at, served by the sample server. Each test may change the databases before
// the server starts.

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {
class SampleServer;
}

namespace velmora::test {

class HoleInstallation {
public:
    HoleInstallation();
    ~HoleInstallation();
    // Runs SQL on one of the databases ("Sensor_ID", "ST_Data") before serve().
    void exec(const QString& database, const QString& sql) const;
    // Starts the sample server on the databases as they are now.
    velmora::test::SampleServer& serve();
    velmora::test::SampleServer& server() const { return *server_; }

    // The hole's sensors: pair j's X sensor is sensor 2j, its Y sensor 2j + 1.
    static constexpr int Sensors = 70;
    static QString sensorCode(int sensor);
    static QString sensorName(int sensor);

    // The reading times of Area_A, oldest first, and the reading of a sensor
    // at one of them (t counts those times). Sensor 11 (pair 5's Y) has no
    // reading at time NullTime, sensor 14 (pair 7's X) none either.
    static QDateTime time(int t);
    static int timeCount();
    static double reading(int t, int sensor);
    static bool isNull(int t, int sensor);
    static constexpr int NullTime = 3;

    // The days the midnight cases lie around: readings stand at 23:50 the
    // day before the start, at 00:00, 06:00 and 12:34:56 of the start day, at
    // 23:50 of the end day, at 00:00 and 00:10 of the day after it.
    static constexpr const char* StartDay = "2026-03-10";
    static constexpr const char* EndDay = "2026-03-11";
    // A day of 24 hourly readings.
    static constexpr const char* HourlyDay = "2026-03-20";

private:
    QTemporaryDir dir_;
    std::unique_ptr<velmora::test::SampleServer> server_;
};

} // namespace velmora::test
