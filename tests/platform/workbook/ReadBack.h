#pragma once
// Runs readback.py (openpyxl, xlrd, Python's HTML parser, a small RTF
// tokenizer) on a saved file and returns its JSON: {"sheets": [{"name",
// "dataRows", "header", "headerBold", "rows": {"i": [[value, kind, format,
// font]...]}, "widths"}]}.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace velmora::test {

inline QJsonArray readBack(const QString& file, const QString& rows = {})
{
    QProcess p;
    QStringList args{QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/workbook/readback.py"), file};
    if (!rows.isEmpty())
        args << QStringLiteral("--rows") << rows;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object().value(QStringLiteral("sheets")).toArray();
}

inline QStringList sheetNames(const QJsonArray& sheets)
{
    QStringList names;
    for (const auto& s : sheets)
        names << s.toObject().value(QStringLiteral("name")).toString();
    return names;
}

inline QStringList strings(const QJsonArray& values)
{
    QStringList out;
    for (const auto& v : values)
        out << v.toString();
    return out;
}

// Cell [value, kind, format, font] of a listed data row.
inline QJsonArray cell(const QJsonObject& sheet, int row, int column)
{
    return sheet.value(QStringLiteral("rows")).toObject().value(QString::number(row)).toArray().at(column).toArray();
}

} // namespace velmora::test
