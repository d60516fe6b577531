// The animation control: frame arithmetic, playing once, looping and backward,
// the timer's life, and how a frame of the strip is drawn.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

#include "presentation/forms/tanimated.h"

namespace {

// Steps the control as its timer would, while the timer runs, at most limit times.
void runTicks(TAnimated& control, int limit)
{
    // The limit is what ends the loop for a control that plays round and round; one that plays
    // once leaves earlier, as soon as a step has stopped its timer.
    for (int i = 0; i < limit && control.TimerRunning(); ++i)
        control.FrameStep();
}

struct Recorder {
    explicit Recorder(TAnimated& control)
    {
        // The handler keeps the recorder's own address, so the recorder must stay in place for as
        // long as the control can still change frames.
        control.OnChangeFrame = [this](TAnimated& sender) { frames.push_back(sender.Frame()); };
    }
    std::vector<int> frames;
};

std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    // The ends choose the direction and both belong to the result: range(1, 11) counts up through
    // eleven values, range(11, 0) counts down through twelve.
    for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1)
        v.push_back(i);
    return v;
}

TEST(Animated, StartValues)
{
    TAnimated control;
    EXPECT_EQ(control.width(), 30);
    EXPECT_EQ(control.height(), 30);
    EXPECT_EQ(control.FrameCount(), 1);
    EXPECT_EQ(control.Frame(), 0);
    EXPECT_EQ(control.Interval(), 0);
    EXPECT_TRUE(control.Loop());
    EXPECT_FALSE(control.Reverse());
    EXPECT_FALSE(control.Play());
    EXPECT_EQ(control.TransparentColor(), -1);
    EXPECT_FALSE(control.TimerRunning());
}

TEST(Animated, PlaysOnceFromTheFirstToTheLastFrameAndStops)
{
    TAnimated control;
    control.SetFrameCount(12);
    control.SetLoop(false);
    control.SetInterval(100);
    Recorder changes(control);
    control.SetPlay(true);
    EXPECT_TRUE(control.TimerRunning());
    runTicks(control, 100);
    // The control already stands on frame 0 when it starts, and only changes are reported, so
    // twelve frames give eleven entries.
    EXPECT_EQ(changes.frames, range(1, 11));
    EXPECT_FALSE(control.Play());
    EXPECT_FALSE(control.TimerRunning());
    EXPECT_EQ(control.Frame(), 11);
}

TEST(Animated, LoopingGoesRoundWithoutEnd)
{
    TAnimated control;
    control.SetFrameCount(12);
    control.SetInterval(100);
    Recorder changes(control);
    control.SetPlay(true);
    runTicks(control, 30);
    EXPECT_TRUE(control.Play());
    EXPECT_TRUE(control.TimerRunning());
    std::vector<int> expected;
    // Thirty ticks over twelve frames give 1 to 11, 0, again 1 to 11, 0, and then 1 to 6. The
    // limit ends the run here, not the control.
    for (int i = 1; i <= 30; ++i)
        expected.push_back(i % 12);
    EXPECT_EQ(changes.frames, expected);
}

TEST(Animated, BackwardFromFrameZeroWrapsToTheLastAndStopsAtZero)
{
    TAnimated control;
    control.SetFrameCount(12);
    control.SetLoop(false);
    control.SetReverse(true);
    control.SetInterval(100);
    Recorder changes(control);
    control.SetPlay(true);
    runTicks(control, 100);
    // Frame 0 is both the start and the end of backward play. The control must therefore not take
    // its starting frame for the last one, or it would stop before showing anything.
    EXPECT_EQ(changes.frames, range(11, 0));
    EXPECT_FALSE(control.Play());
}

TEST(Animated, WritingTheFrame)
{
    TAnimated control;
    control.SetFrameCount(12);
    Recorder changes(control);
    // The frame number is taken round the count in both directions: with 12 frames, -1 becomes 11,
    // 12 becomes 0 and 25 becomes 25 - 2 * 12 = 1.
    control.SetFrame(-1);
    EXPECT_EQ(control.Frame(), 11);
    control.SetFrame(12);
    EXPECT_EQ(control.Frame(), 0);
    control.SetFrame(25);
    EXPECT_EQ(control.Frame(), 1);
    control.SetFrame(1);  // the current frame again: no event
    EXPECT_EQ(changes.frames, (std::vector<int>{11, 0, 1}));
}

TEST(Animated, NoFramesCountsAsOne)
{
    TAnimated control;
    control.SetFrameCount(0);
    Recorder changes(control);
    // Both writes end on frame 0, where the control already stands, so neither raises the event.
    control.SetFrame(5);
    control.SetFrame(-1);
    EXPECT_EQ(control.Frame(), 0);
    control.SetLoop(false);
    control.SetInterval(10);
    control.SetPlay(true);
    runTicks(control, 5);
    // Playing once must also come to an end when there is nowhere to step to: Play goes off within
    // the five steps, still without a change of frame.
    EXPECT_FALSE(control.Play());
    EXPECT_TRUE(changes.frames.empty());
}

// Play and the interval can be set in either order. The timer runs only while Play is on and the
// interval is above 0, so each setter has to look at the other value too.
TEST(Animated, TheTimerFollowsPlayAndInterval)
{
    TAnimated control;
    control.SetFrameCount(4);
    control.SetPlay(true);  // interval 0: playing, but no ticks
    EXPECT_TRUE(control.Play());
    EXPECT_FALSE(control.TimerRunning());

    control.SetInterval(50);  // now it ticks
    EXPECT_TRUE(control.TimerRunning());
    control.SetInterval(0);  // stops the ticks, Play stays on
    EXPECT_TRUE(control.Play());
    EXPECT_FALSE(control.TimerRunning());

    control.SetInterval(20);
    control.SetPlay(false);
    EXPECT_FALSE(control.TimerRunning());
    control.SetInterval(30);  // not playing: no timer
    EXPECT_FALSE(control.TimerRunning());
}

// A strip of 12 frames of 100 x 97, frame k with a (k, 0, 0) square on white.
QImage testStrip()
{
    QImage strip(1200, 97, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    // The red value carries the frame number, so one pixel inside the square tells which frame was
    // cut out. For k = 3 the square starts at x = 320 in the strip, which is x = 20 in the frame.
    for (int k = 0; k < 12; ++k)
        p.fillRect(k * 100 + 20, 20, 40, 40, QColor(k, 0, 0));
    return strip;
}

TEST(Animated, AStripGivesFramesAsWideAsTheControlAndAsHighAsTheStrip)
{
    TAnimated control;
    // The height of 30 is there to be replaced by the strip's 97, while the width of 100 must
    // stay: it decides where each frame is cut, frame 5 at x = 500.
    control.resize(100, 30);
    control.SetFrameCount(12);
    control.SetBitMap(testStrip());
    EXPECT_EQ(control.width(), 100);
    EXPECT_EQ(control.height(), 97);
    const QImage strip = testStrip();
    for (int k : {0, 5, 11}) {
        control.SetFrame(k);
        EXPECT_EQ(control.FrameImage(), strip.copy(k * 100, 0, 100, 97)) << "frame " << k;
    }
}

TEST(Animated, TheTransparentColourShowsTheControlsOwnColour)
{
    TAnimated control;
    control.resize(100, 30);
    // The picture is set before the frame count here, the other way round than in the test above;
    // both orders have to work.
    control.SetBitMap(testStrip());
    control.SetFrameCount(12);
    control.SetFrame(3);
    QPalette own = control.palette();
    // A fixed background makes the expected grey independent of the desktop's style.
    own.setColor(control.backgroundRole(), QColor(192, 192, 192));
    control.setPalette(own);

    // Point (5, 5) lies outside the square and (30, 30) inside it. The first turns from white to
    // grey once white is transparent, the second keeps the frame's own colour.
    EXPECT_EQ(control.FrameImage().pixel(5, 5), qRgb(255, 255, 255));
    control.SetTransparentColor(0xFFFFFF);
    const QImage frame = control.FrameImage();
    EXPECT_EQ(frame.pixel(5, 5), qRgb(192, 192, 192));
    EXPECT_EQ(frame.pixel(30, 30), qRgb(3, 0, 0));
}

TEST(Animated, WithoutAPictureItIsWhiteAndThirtyHigh)
{
    TAnimated control;
    // Starting at 50 shows that the height of 30 is set by the empty picture and is not just left
    // over from the start values.
    control.resize(50, 50);
    control.SetBitMap(QImage());
    EXPECT_EQ(control.height(), 30);
    const QImage shown = control.grab().toImage();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 255, 255));
}

} // namespace
