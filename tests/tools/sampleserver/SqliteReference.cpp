/*
 * Runs statements directly on a SQLite file and compares a client's result rows with what comes
 * back. sqliteRows opens the file read-only, binds each parameter as text and returns every row as
 * strings, with nulls as invalid QVariants. sameRows first checks the row count, then each row's
 * width, then each cell through sameCell. sameCell accepts equal text, numbers that agree within a
 * relative 1e-9, or a client value that differs only by a trailing ".000". Each sqliteRows call
 * opens and closes its own connection, so calls share no state.
 */
#include "SqliteReference.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora::test {

std::vector<std::vector<QVariant>> sqliteRows(const QString& file, const QString& sql, const QStringList& params)
{
    sqlite3* db = nullptr;
    // Read-only, so no query can change a sample file. Closing on a failed open releases any
    // handle SQLite allocated.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.toStdString());
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    // -1 reads the SQL up to its terminating null; only the first statement in the text is
    // prepared.
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db);
        sqlite3_close(db);
        // The message is copied before closing because the handle owns its text.
        throw std::runtime_error(msg);
    }
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, i + 1, params[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<QVariant>> rows;
    // Any step result other than a row, whether done or an error, ends the loop and returns the
    // rows gathered so far.
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<QVariant> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // Every non-null value is taken as SQLite's text rendering; for example, a REAL 2.5
            // becomes "2.5".
            if (sqlite3_column_type(st, c) == SQLITE_NULL)
                row.emplace_back();
            else
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace velmora::test

namespace velmora::test {

bool sameCell(const QVariant& client, const QVariant& sqlite)
{
    // A null matches only a null.
    if (!client.isValid() || !sqlite.isValid())
        return client.isValid() == sqlite.isValid();
    QString a = client.toString().trimmed();
    QString b = sqlite.toString().trimmed();
    if (a == b)
        return true;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    // The tolerance is relative to the reference and never below 1e-9 absolute. For example, y =
    // 1000 allows a difference of 1e-6, and y = 0 allows 1e-9.
    if (okA && okB)
        return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(y));
    // A client time such as "HH:mm:ss.000" matches SQLite's "HH:mm:ss" once the ".000" is chopped.
    if (a.endsWith(".000"))
        a.chop(4);
    return a == b;
}

bool sameRows(const std::vector<std::vector<QVariant>>& client, const std::vector<std::vector<QVariant>>& sqlite,
              QString* why)
{
    // Row counts are checked first, so the per-row loop below can index both sides.
    if (client.size() != sqlite.size()) {
        if (why)
            *why = QString("%1 rows against %2").arg(client.size()).arg(sqlite.size());
        return false;
    }
    for (std::size_t r = 0; r < client.size(); ++r) {
        if (client[r].size() != sqlite[r].size()) {
            if (why)
                *why = QString("row %1: %2 columns against %3").arg(r).arg(client[r].size()).arg(sqlite[r].size());
            return false;
        }
        for (std::size_t c = 0; c < client[r].size(); ++c) {
            if (!sameCell(client[r][c], sqlite[r][c])) {
                if (why)
                    *why = QString("row %1 column %2: '%3' against '%4'")
                               .arg(r)
                               .arg(c)
                               .arg(client[r][c].isValid() ? client[r][c].toString() : "NULL",
                                    sqlite[r][c].isValid() ? sqlite[r][c].toString() : "NULL");
                return false;
            }
        }
    }
    return true;
}

} // namespace velmora::test
