#pragma once
// A result of readings built in memory, shaped like an area table: column 0
// the reading time (`날짜`), then float columns of sensor readings that drift
// over months, swing a little daily and jitter, the same on every run. For chart tests, benchmarks
// and demonstrations that need many points without a server.

#include "platform/core/Stamp.h"
#include "platform/data/ResultSet.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstdint>

namespace velmora::test {

struct ReadingsShape {
    std::size_t rows = 1000;
    int sensors = 1;
    std::int64_t stepMs = 600000;  // ten minutes
    QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    std::size_t nullEvery = 0;     // every n-th reading of a sensor is null; 0: none
};

inline velmora::data::ResultSet syntheticReadings(const ReadingsShape& shape)
{
    using velmora::data::Column;
    using velmora::data::FieldType;
    velmora::data::ResultSet r;
    Column date;
    date.name = QStringLiteral("날짜");
    date.type = FieldType::DateTime;
    const std::int64_t t0 = velmora::stampFromDateTime(shape.start);
    date.stamps.resize(shape.rows);
    for (std::size_t i = 0; i < shape.rows; ++i)
        date.stamps[i] = t0 + std::int64_t(i) * shape.stepMs;
    date.nulls.assign(shape.rows, false);
    r.columns.push_back(std::move(date));
    for (int c = 0; c < shape.sensors; ++c) {
        Column v;
        v.name = QStringLiteral("B03110%1").arg(c + 1, 2, 10, QLatin1Char('0'));
        v.type = FieldType::Float;
        v.floats.resize(shape.rows);
        v.nulls.assign(shape.rows, false);
        std::uint32_t seed = 12345u + std::uint32_t(c) * 7919u;
        double walk = 0;
        for (std::size_t i = 0; i < shape.rows; ++i) {
            seed = seed * 1664525u + 1013904223u;
            walk += (double(seed >> 8) / double(1u << 24) - 0.5) * 0.02;
            const double day = double(i) * double(shape.stepMs) / double(velmora::msPerDay);
            v.floats[i] = c * 4.0 - 15.0 + walk + 0.4 * std::sin(day * 2 * M_PI) + 1.5 * std::sin(day * 0.05 + c);
            if (shape.nullEvery && (i + std::size_t(c)) % shape.nullEvery == shape.nullEvery - 1)
                v.nulls[i] = true;
        }
        r.columns.push_back(std::move(v));
    }
    r.order.resize(shape.rows);
    for (std::size_t i = 0; i < shape.rows; ++i)
        r.order[i] = std::uint32_t(i);
    return r;
}

} // namespace velmora::test
