// The limit band's drag rule and the axis zoom steps, from the figures the
// chart windows are known to show.

#include "common/AxisZoom.h"
#include "common/LimitBand.h"
#include "platform/core/Stamp.h"

#include <gtest/gtest.h>

using namespace velmora;

// Each case gives the band's two edges after a drag (start, end) and the limit before it (edit).
// The start is rounded to hundredths and compared with edit. If they match, the end was dragged
// and the new limit is |end|, unrounded. If not, it is |start|. For example, 1.994 plus 0.005 is
// 1.999, which truncates to 1.99, the edit, so the limit is 2.0. By the same rule 0.576 becomes
// 0.58 and gives 0.576.
TEST(LimitBand, TheDraggedEdgeGivesTheNewLimit)
{
    struct Case {
        double start, end, edit, limit;
        const char* what;
    };
    for (const Case& c : {
             Case{2.0, -3.456, 2.0, 3.456, "end edge dragged: unrounded |end|"},
             Case{2.5, -2.0, 2.0, 2.5, "start edge dragged up"},
             Case{2.004, -2.0, 2.0, 2.0, "start moved by less than half a hundredth counts as the end"},
             Case{-1.2, -2.0, 2.0, 1.2, "start dragged past zero"},
             Case{3.46, -5.0, 3.46, 5.0, "start at a two-decimal limit stays the start"},
             Case{1.994, -2.0, 1.99, 2.0, "rounding adds half a hundredth before truncating"},
             Case{0.57, -0.8, 0.57, 0.8, "0.57 (57.49999... hundredths after the half) is still 0.57"},
             Case{0.574, -0.8, 0.57, 0.8, "0.574 rounds to the edit's 0.57: the end was dragged"},
             Case{0.576, -0.57, 0.57, 0.576, "0.576 rounds to 0.58: the start was dragged"},
         }) {
        EXPECT_DOUBLE_EQ(limitAfterDrag(c.start, c.end, c.edit), c.limit) << c.what;
    }
    // The half hundredth is added to the signed start before truncating toward zero: -1.2 becomes
    // -1.195, truncates to -1.19 and gives 1.19. That differs from the 2.0 edit, so the -1.2 case
    // above takes |start| = 1.2.
    EXPECT_DOUBLE_EQ(bandStartRounded(-1.2), 1.19);
}

TEST(AxisZoom, ValueAxisStepsAreTwoAndAHalfPercentOfTheSpan)
{
    // A span of 48 gives a step of 1.2 per end, so each zoom moves both ends out or in by that
    // much.
    EXPECT_EQ(zoomedOut({-24, 24}), (AxisRange{-25.2, 25.2}));
    EXPECT_EQ(zoomedIn({-24, 24}), (AxisRange{-22.8, 22.8}));
    // Repeated zoom-in shrinks by 5 % a step and never inverts the axis.
    AxisRange r{-50, 50};
    // After 500 steps the span is far below its start, yet the ends must stay ordered and each
    // step must keep 95 % of the previous span.
    for (int i = 0; i < 500; ++i) {
        const AxisRange next = zoomedIn(r);
        ASSERT_LE(next.min, next.max);
        EXPECT_NEAR(next.max - next.min, (r.max - r.min) * 0.95, 1e-12);
        r = next;
    }
}

TEST(AxisZoom, TimeSpanInMinutes)
{
    // Time axes hold day serials, so oneMinute is a fraction of a day. 62.7 minutes zoomed out is
    // 65.835 and zoomed in is 59.565, and each is truncated to whole minutes.
    const double t0 = daySerialFromDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    const AxisRange span627{t0, t0 + 62.7 * oneMinute};
    EXPECT_EQ(spanMinutesTruncated(zoomedOut(span627)), 65);
    EXPECT_EQ(spanMinutesTruncated(zoomedInGuarded(span627)), 59);  // 59.565 truncated
    EXPECT_NEAR(spanMinutes(span627), 62.7, 1e-6);

    // A one-point axis stays one point; the guard keeps the ends in order.
    EXPECT_EQ(zoomedInGuarded({t0, t0}), (AxisRange{t0, t0}));

    struct Case {
        double value;
        std::int64_t rounded;
    };
    // Exact halves go to the even neighbour (62.5 to 62, -1.5 to -2), and any other value goes to
    // the nearest integer.
    for (const Case& c : {Case{62.5, 62}, Case{63.5, 64}, Case{62.7, 63}, Case{-0.5, 0}, Case{-1.5, -2},
                          Case{300000.4, 300000}, Case{0.0, 0}}) {
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
    }
}
