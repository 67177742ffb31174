// Which failures of a statement mean that the link to the server is lost.

#include "platform/data/DbError.h"

#include <gtest/gtest.h>

using velmora::data::isLinkLost;
using velmora::data::linkLostMessage;

// Only complete five-character states of class 08 count as a lost link; the bare class "08" and
// states of other classes do not.
TEST(LinkLost, ConnectionExceptionStates)
{
    struct Case {
        const char* state;
        bool lost;
    } cases[] = {
        {"08S01", true},  {"08003", true},  {"08001", true},  {"08004", true}, {"08007", true},
        {"HY000", false}, {"42S02", false}, {"HYT00", false}, {"22007", false}, {"", false},
        {"08", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLinkLost(QString::fromLatin1(c.state)), c.lost) << c.state;
}

// A fixed Korean notice comes first, then a newline, then the driver's own text unchanged.
TEST(LinkLost, MessageSaysSoOverTheDriversText)
{
    EXPECT_EQ(linkLostMessage(QStringLiteral("Communication link failure")),
              QString::fromUtf8("서버와의 연결이 끊어졌습니다. 다시 연결해 주십시오.\nCommunication link failure"));
}
