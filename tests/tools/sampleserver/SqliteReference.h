#pragma once
// What SQLite itself answers on a sample file: the reference that the
// clients' results through the server are held against.

#include <QString>
#include <QVariant>

#include <vector>

namespace velmora::test {

// Rows of a statement run directly on a SQLite file; text parameters are
// bound in order. Nulls are invalid QVariants, other values their text.
std::vector<std::vector<QVariant>> sqliteRows(const QString& file, const QString& sql, const QStringList& params = {});

} // namespace velmora::test

namespace velmora::test {

// One cell as a client shows it against SQLite's: numbers compared as
// numbers, date-times with or without ".000", texts exactly.
bool sameCell(const QVariant& client, const QVariant& sqlite);
// Both row sets equal cell by cell; on a difference `why` says where.
bool sameRows(const std::vector<std::vector<QVariant>>& client, const std::vector<std::vector<QVariant>>& sqlite,
              QString* why = nullptr);

} // namespace velmora::test
