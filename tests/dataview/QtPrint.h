#pragma once
// Texts and text lists printed as text in failure messages. Included before
// gtest so that its printers find these.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
