/*
 * Checks that a throwing handler run through guarded or runGuarded stops at the throw and shows
 * its message through the recorded prompts. runGuarded returns false when the handler threw and
 * true when it did not.
 */
#include "platform/core/Error.h"
#include "platform/core/Guarded.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

using velmora::test::recorder;

TEST(Guarded, FailureShowsItsOwnMessageAndEndsTheHandler)
{
    int steps = 0;
    auto handler = velmora::guarded([&](int n) {
        steps += n;
        throw velmora::Error(QStringLiteral("데이터가 없습니다."));
        steps += 100;
    });
    handler(1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(recorder().errors(), QStringList{QStringLiteral("데이터가 없습니다.")});

    // A foreign exception is shown too, the program goes on.
    EXPECT_FALSE(velmora::runGuarded([] { throw 42; }));
    EXPECT_EQ(recorder().errors().size(), 2);
    EXPECT_TRUE(velmora::runGuarded([] {}));
}
