// Print preview and export: through the prompt service, the five formats of
// the export dialog, and a failed write that reports the system's message.

#include "ChartFixture.h"

#include "platform/widgets/ChartPreviewer.h"
#include "support/RecordingPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace velmora::chart;
using velmora::test::ChartFixture;
using velmora::test::recorder;

namespace {

// Each pass queues one answer in the recorder, which exportDialog takes as the user's choice of
// format, file and size. Five calls use up all five answers, so the call at the end finds none and
// returns false.
TEST_F(ChartFixture, ExportDialogWritesEachOfferedFormat)
{
    addSeries(0);
    // The title is set so the check at the end can confirm the dialog offers it as the file name.
    chart.model().setTitle(QStringLiteral("변위 그래프"));
    QTemporaryDir dir;
    struct Case {
        velmora::ImageFormat format;
        const char* name;
        QByteArray magic;
    };
    // Each case pairs a format with its file name and the leading bytes its written file must
    // start with.
    const Case cases[] = {
        {velmora::ImageFormat::Png, "a.png", "\x89PNG"},
        {velmora::ImageFormat::Jpeg, "a.jpg", "\xFF\xD8"},
        {velmora::ImageFormat::Bmp, "a.bmp", "BM"},
        {velmora::ImageFormat::Svg, "a.svg", "<?xml"},
        {velmora::ImageFormat::Pdf, "a.pdf", "%PDF"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        recorder().exportAnswers.push_back(velmora::ChartExportChoice{c.format, file, QSize(640, 400)});
        ASSERT_TRUE(chart.exportDialog(QStringLiteral("차트 출력"))) << c.name;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(f.read(16).startsWith(c.magic)) << c.name;
        // More than 200 bytes shows the file holds a picture, not just a header.
        EXPECT_GT(f.size(), 200) << c.name;
    }
    ASSERT_EQ(recorder().exportRequests.size(), 5u);
    EXPECT_EQ(recorder().exportRequests[0].title, QStringLiteral("차트 출력"));
    EXPECT_EQ(recorder().exportRequests[0].fileName, QStringLiteral("변위 그래프"));

    // Cancelled: nothing written.
    EXPECT_FALSE(chart.exportDialog(QStringLiteral("차트 출력")));
    // Still five files: the call with no answer wrote nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

TEST_F(ChartFixture, FailedExportReportsTheSystemsMessage)
{
    QTemporaryDir dir;
    try {
        // The target is the directory's own path, so the write must throw velmora::Error.
        // ADD_FAILURE runs only if nothing was thrown.
        chart.exportImage(dir.path(), velmora::ImageFormat::Png, QSize(100, 100));  // a folder
        ADD_FAILURE() << "no error";
    } catch (const velmora::Error& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }

    // A disk that fills up while the picture is written: the system's reason,
    // and the picture saved before is left whole, with nothing beside it.
    addSeries(0);
    const QString file = dir.filePath(QStringLiteral("chart.png"));
    chart.exportImage(file, velmora::ImageFormat::Png, QSize(60, 40));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray earlier = before.readAll();
    before.close();
    // The limit is cut to half the size of the earlier 60 x 40 picture, so the 640 x 400 export
    // must pass it. Ignoring SIGXFSZ makes the write fail with the system's error instead of
    // ending the test process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = rlim_t(earlier.size()) / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        chart.exportImage(file, velmora::ImageFormat::Png, QSize(640, 400));
    } catch (const velmora::Error& e) {
        message = e.message();
    }
    // The limit and the signal are put back before any check, so the rest of the run is not held
    // to the small size.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.contains("File too large")) << message.toStdString();
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), earlier);
    // Hidden files are listed too: a temporary file left by the failed write would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"chart.png"});
}

TEST_F(ChartFixture, PrintPreviewGoesThroughThePreviewerAndDrawsTheLegendAnew)
{
    int hooks = 0;
    // The hook counts each time legend text is drawn and returns the text unchanged.
    chart.model().setLegendTextHook([&](const Series&, const QString& t) {
        ++hooks;
        return t;
    });
    addSeries(0);
    chart.refresh();
    ASSERT_EQ(hooks, 1);

    ChartPreviewer previewer;
    previewer.title = QStringLiteral("챠트 프린트 미리보기");
    previewer.setChart(&chart);
    // Showing goes only through the prompt service, which records the kind and the previewer's
    // title.
    previewer.execute(&chart);
    ASSERT_EQ(recorder().shown.size(), 1u);
    EXPECT_EQ(recorder().shown[0].kind, velmora::test::Shown::Preview);
    EXPECT_EQ(recorder().shown[0].text, QStringLiteral("챠트 프린트 미리보기"));

    // The page the previewer asks for: the chart scaled onto it.
    QImage page(1600, 1200, QImage::Format_RGB32);
    page.fill(Qt::gray);
    // The legend text is drawn again for the page (a second hook call), not taken from the screen
    // drawing.
    chart.paintPage(page);
    EXPECT_EQ(hooks, 2);
    int covered = 0;
    for (int y = 0; y < page.height(); y += 10)
        for (int x = 0; x < page.width(); x += 10)
            covered += page.pixelColor(x, y) != QColor(Qt::gray) ? 1 : 0;
    // With one sample every 10 pixels there are 160 x 120 samples. The 800 x 500 chart scaled to
    // the 1600-pixel width becomes 1600 x 1000, so about 1000 / 1200 of the samples are not gray.
    EXPECT_NEAR(covered / double(160 * 120), 1000.0 / 1200.0, 0.02);  // 1600 x 1000: proportions kept
    // The space left over is (1200 - 1000) / 2 = 100 rows above the chart, so row 5 in the middle
    // column stays gray.
    EXPECT_EQ(page.pixelColor(800, 5), QColor(Qt::gray));                // centred: a margin above
}

} // namespace
