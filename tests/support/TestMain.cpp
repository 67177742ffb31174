// The main of every test program: one QApplication on the offscreen platform
// with the program's font substitutes, and a fresh recording prompt service
// around each test.

#include "support/RecordingPrompts.h"

#include "platform/core/Fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace velmora::test {

namespace {
RecordingPrompts* active = nullptr;

class InstallRecorder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        auto fresh = std::make_unique<RecordingPrompts>();
        active = fresh.get();
        installPrompts(std::move(fresh));
    }
};
} // namespace

RecordingPrompts& recorder()
{
    return *active;
}

} // namespace velmora::test

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new velmora::test::InstallRecorder);
    const int rc = RUN_ALL_TESTS();
    velmora::installPrompts(nullptr);
    return rc;
}
