#pragma once
// The memory of this process as the system counts it, for benchmarks: the
// resident size, its peak, a way to let the peak start again, and the peak's
// growth over a piece of work.

#include <QFile>
#include <QList>

namespace velmora::test {

// A value of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when unknown.
inline long long statusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Lets the peak resident size start again from the current size.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// How far the peak resident size grew over `work`, in bytes, from what was
// resident before it.
template <class Work>
long long peakGrowthBytes(Work&& work)
{
    const long long before = statusBytes("VmRSS");
    resetPeak();
    work();
    return statusBytes("VmHWM") - before;
}

} // namespace velmora::test
