// What the entry shows for a failure that escapes start-up or the loop.

#include "platform/core/Error.h"
#include "shell/Entry.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <stdexcept>

using velmora::test::recorder;

// runEntry returns 0 whether the body returns or throws. A thrown velmora::Error records "Error
// Catch1" with its own text, and any other exception records "Error Catch2" with a null error
// text.
TEST(Entry, FailuresEscapingStartUpAreShownAndTheEntryEndsWithZero)
{
    EXPECT_EQ(velmora::shell::runEntry([] {}), 0);
    EXPECT_TRUE(recorder().shown.empty());

    EXPECT_EQ(velmora::shell::runEntry([] { throw velmora::Error("no registry"); }), 0);
    EXPECT_EQ(recorder().messages(), QStringList{"Error Catch1"});
    EXPECT_EQ(recorder().errors(), QStringList{"no registry"});

    // The recorder still holds the first failure's prompts, so it is cleared before the second
    // throw is checked against exact lists.
    recorder().clear();
    EXPECT_EQ(velmora::shell::runEntry([] { throw std::runtime_error("elsewhere"); }), 0);
    EXPECT_EQ(recorder().messages(), QStringList{"Error Catch2"});
    EXPECT_EQ(recorder().errors(), QStringList{QString()});
}
