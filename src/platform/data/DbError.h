#pragma once
// The one failure of the data layer: a DbError carries the server's or the
// driver's own message (and the SQLSTATE it came with), and the rule that
// tells a link to the server lost from a failure of the statement itself.

#include "platform/core/Error.h"

#include <QString>

namespace velmora::data {

class DbError : public velmora::Error {
public:
    using velmora::Error::Error;
    DbError(const QString& message, const QString& state) : velmora::Error(message), sqlState(state) {}

    // The SQLSTATE of the driver's first diagnostic record ("08S01"); empty
    // for the data layer's own failures.
    QString state() const { return sqlState; }

private:
    QString sqlState;
};

// Whether a statement failed because the link to the server is broken or
// missing: the SQLSTATEs of class 08, the connection exceptions (08S01
// communication link failure, 08003 connection not open, 08001, 08004,
// 08007). Any other state, and none, is a failure of the statement itself.
bool isLinkLost(const QString& state);

// What a statement that found the link lost says: that the connection to the
// server is lost and is to be made again, in Korean, with the driver's own
// text on the line beneath.
QString linkLostMessage(const QString& driverText);

} // namespace velmora::data
