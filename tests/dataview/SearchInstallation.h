#pragma once
// A small installation of our own for the search window's tests: the three
// databases as SQLite files in a fresh folder, laid out for the cases the
// tests look at (column order, names that need quoting, a prefix pair of
// names, the midnight bounds, raw values, a long table).

#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

class SearchInstallation {
public:
    SearchInstallation();
    QString folder() const { return dir.path(); }
    // Runs SQL on one of the databases ("Sensor_ID", "ST_Data", "ST_DataRaw").
    void exec(const QString& database, const QString& sql) const;

    // The period the midnight cases are placed around.
    static constexpr const char* StartDay = "2026-03-10";
    static constexpr const char* EndDay = "2026-03-11";
    // Rows of Area_B: one a minute from 2026-01-01 00:00.
    static constexpr int LongRows = 70000;

private:
    QTemporaryDir dir;
};

} // namespace velmora::test

