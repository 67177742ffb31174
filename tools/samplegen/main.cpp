// velmora-samplegen --out DIR [--seed N] [--days N] [--interval-minutes N] [--large]
// Writes the sample installation's three databases into DIR.

#include "SampleInstallation.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Prints the usage text and returns exit status 2, which every bad argument leads to.
int usage()
{
    std::fprintf(stderr,
                 "usage: velmora-samplegen --out DIR [--seed N] [--days N] [--interval-minutes N] [--large]\n"
                 "  --large  five years of readings (for benchmarks)\n");
    return 2;
}

// Accepts only a whole decimal number within [min, max]: empty text, trailing characters and
// out-of-range values fail, and an overflowing strtoll result falls outside every range used here.
bool parseNumber(const char* text, long long min, long long max, long long& out)
{
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    velmora::sample::GenerationOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option whose value is missing or invalid falls through to usage.
        const bool hasValue = i + 1 < argc;
        long long n = 0;
        if (a == "--out" && hasValue) {
            o.outDir = argv[++i];
        } else if (a == "--seed" && hasValue && parseNumber(argv[i + 1], 0, 1LL << 62, n)) {
            o.seed = std::uint64_t(n);
            ++i;
        } else if (a == "--days" && hasValue && parseNumber(argv[i + 1], 1, 36600, n)) {
            o.days = int(n);
            ++i;
        } else if (a == "--interval-minutes" && hasValue && parseNumber(argv[i + 1], 1, 1440, n)) {
            o.intervalMinutes = int(n);
            ++i;
        } else if (a == "--large") {
            // Five years plus a day; options apply in order, so a later --days overrides this and
            // an earlier one is overridden.
            o.days = 5 * 365 + 1;
        } else {
            return usage();
        }
    }
    // --out is the only required option.
    if (o.outDir.empty())
        return usage();
    try {
        velmora::sample::generateInstallation(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-samplegen: %s\n", e.what());
        return 1;
    }
    std::printf("velmora-samplegen: wrote Sensor_ID, ST_Data and ST_DataRaw into %s\n", o.outDir.c_str());
    return 0;
}
