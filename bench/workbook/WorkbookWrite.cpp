// workbook_write FILE ROWS FLOAT_COLUMNS [SHEET_NAME]
// Writes ROWS rows of a date column and FLOAT_COLUMNS float columns into FILE,
// in the format its name asks for, and prints the time the save took.

#include "GeneratedTable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE ROWS FLOAT_COLUMNS [SHEET_NAME]\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int rows = std::atoi(argv[2]);
    const int columns = std::atoi(argv[3]);
    const QString sheet = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("데이터");
    velmora::bench::GeneratedTable table(rows, columns);
    const auto begin = std::chrono::steady_clock::now();
    try {
        velmora::workbook::saveTable(file, sheet, table);
    } catch (const velmora::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    std::printf("%s: %d rows x %d columns in %.3f s\n", argv[1], rows, columns + 1, took.count());
    return 0;
}
