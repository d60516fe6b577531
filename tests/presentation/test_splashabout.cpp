// The splash screen and the about box: their controls and pictures, when
// their animations play, the sounds at their frames, the splash screen's
// timer, and how the main window shows them.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/forms/tmainform.h"
#include "presentation/forms/tanimated.h"
#include "presentation/forms/tsplashscreen.h"
#include "presentation/forms/tzdaboutbox.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "support/onscreen.h"
#include "support/recordingsound.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

const std::string DataDir = ZANDOR_DATA_DIR;

void runTicks(TAnimated& control, int limit = 100)
{
    // The default limit of 100 is well above the 16 frames of the longest animation here, so one
    // that plays once ends by itself.
    for (int i = 0; i < limit && control.TimerRunning(); ++i)
        control.FrameStep();
}

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        // The sounds are looked up from StartDir, which is why the expected paths below begin with
        // DataDir.
        appState().StartDir = DataDir;
    }
    void TearDown() override { resetToStartValues(appState()); }

    template <class T>
    static T* child(QWidget& window, const char* name)
    {
        T* widget = window.findChild<T*>(name);
        // The ASSERT macros need a function without a return value, so a missing control is
        // reported with EXPECT, and its name tells which one it was.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ScriptedDialogs dialogs;
};

TEST_F(PresentationTest, SplashScreenLayoutAndPictures)
{
    TSplashScreen splash;
    EXPECT_EQ(splash.size(), QSize(366, 282));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.cursor().shape(), Qt::CrossCursor);

    auto* ani = child<TAnimated>(splash, "SPAni1");
    EXPECT_EQ(ani->size(), QSize(105, 105));
    EXPECT_EQ(ani->Interval(), 150);
    EXPECT_EQ(ani->FrameCount(), 16);
    EXPECT_EQ(ani->Frame(), 0);
    EXPECT_FALSE(ani->Play());
    EXPECT_FALSE(ani->Loop());
    EXPECT_FALSE(ani->Reverse());
    EXPECT_EQ(ani->TransparentColor(), -1);
    // The strip holds its 16 frames side by side, each as wide as the control: 16 * 105 = 1680
    // pixels.
    EXPECT_EQ(ani->BitMap().size(), QSize(16 * 105, 105));
    EXPECT_EQ(ani->cursor().shape(), Qt::WaitCursor);

    EXPECT_EQ(child<QLabel>(splash, "SPPanel1")->text(), QString::fromUtf8("Zandor für Windows"));
    EXPECT_EQ(child<QLabel>(splash, "SPPanel1")->font().pixelSize(), 27);
    auto* memo = child<QPlainTextEdit>(splash, "SPMemo1");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->document()->blockCount(), 6);
    EXPECT_EQ(memo->font().pixelSize(), 13);

    auto* timer = child<QTimer>(splash, "MTimer");
    EXPECT_EQ(timer->interval(), 13000);
    EXPECT_TRUE(timer->isActive());
    // A repeating timer is what lets the splash screen be hidden again after a second showing.
    EXPECT_FALSE(timer->isSingleShot());
}

TEST_F(PresentationTest, SplashScreenPlaysItsAnimationWithTheFanfareAtFrameOne)
{
    appState().SoundOn = 1;
    TSplashScreen splash;
    const auto played = RecordingSound::install(splash.Sound());
    auto* ani = child<TAnimated>(splash, "SPAni1");
    std::vector<int> frames;
    // The form's own handler is wrapped, not replaced: the capture takes it before the assignment
    // puts the new one in its place. Without the call to previous the form would no longer hear of
    // its frames, and the sound check would fail.
    ani->OnChangeFrame = [&, previous = ani->OnChangeFrame](TAnimated& sender) {
        frames.push_back(sender.Frame());
        previous(sender);
    };
    // This runs the form's activation directly, so the test needs no window on the screen and no
    // keyboard focus.
    splash.runActivation();
    EXPECT_TRUE(ani->Play());
    // A single step leads from frame 0 to frame 1, so the sound can be checked there before the
    // other frames are run.
    ani->FrameStep();
    EXPECT_EQ(*played, std::vector<std::string>{DataDir + "/20th.wav"});
    runTicks(*ani);
    // Sixteen frames give 15 changes from frame 0: one from the single step above and 14 from
    // runTicks.
    EXPECT_EQ(frames.size(), 15u);
    EXPECT_EQ(ani->Frame(), 15);
    EXPECT_FALSE(ani->Play());
    // Still one sound after the last frame, so none of the frames after the first step adds
    // another.
    EXPECT_EQ(played->size(), 1u);

    splash.runActivation();  // a later activation only rewinds
    EXPECT_EQ(ani->Frame(), 0);
    EXPECT_FALSE(ani->Play());
}

TEST_F(PresentationTest, WithSoundOffTheAnimationsRunSilently)
{
    appState().SoundOn = 0;
    TSplashScreen splash;
    TZdAboutBox about;
    const auto splashSounds = RecordingSound::install(splash.Sound());
    const auto aboutSounds = RecordingSound::install(about.Sound());
    // The list needs one element type, and the two forms have different ones, hence the casts to
    // their common base.
    for (toolkit::Form* form : {static_cast<toolkit::Form*>(&splash), static_cast<toolkit::Form*>(&about)}) {
        form->runActivation();
        auto* ani = form->findChild<TAnimated*>();
        ASSERT_NE(ani, nullptr);
        runTicks(*ani);
        // Reaching the last frame shows that the frames with sounds were passed, so the empty
        // lists below come from the switch and not from an animation that stood still.
        EXPECT_EQ(ani->Frame(), ani->FrameCount() - 1);
    }
    EXPECT_TRUE(splashSounds->empty());
    EXPECT_TRUE(aboutSounds->empty());
    EXPECT_TRUE(dialogs.beeps.empty());
}

// The timer is not waited for: its interval is checked, then shortened so
// that its firing comes at once.
TEST_F(PresentationTest, TheSplashScreensTimerHidesItAgainAndAgain)
{
    TSplashScreen splash;
    auto* timer = child<QTimer>(splash, "MTimer");
    EXPECT_EQ(timer->interval(), 13000);
    splash.show();
    EXPECT_TRUE(splash.isVisible());
    timer->setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 5000));
    splash.show();
    // The timer is not started again for the second showing; it still repeats with the short
    // interval and hides the window once more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 5000));
}

TEST_F(PresentationTest, TheMainWindowsFirstPaintShowsTheSplashScreenOnce)
{
    const TempDir work;
    // The settings are in place before the main window is made, with the work directory inside the
    // temporary one and the sound off.
    appState().SettingsPath = work.write("workset.ini", "[WORKDIR]\r\n" + work.path() +
                                                           "\r\n[WINDIR]\r\nX\r\n[LASTUSE]\r\nX\r\n[SOUND]\r\nSOUND OFF\r\n");
    // The current directory belongs to the whole process, so it is noted before the main window is
    // made and put back at the end.
    const std::string previousDir = platform::currentDir();
    TMainForm main;
    auto* splash = new TSplashScreen(&main);
    // The main window reaches the splash screen through toolkit::windows(), so the entry must be
    // there before main.show() brings the first paint.
    toolkit::windows().SplashScreen = splash;
    // With its timer running the splash screen could hide itself during the waits below, and the
    // checks that it stays up would depend on the machine's speed.
    child<QTimer>(*splash, "MTimer")->stop();
    main.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash->isVisible(); }, 5000));
    // The flag is used up by the first showing. That is why the repaint further down brings no
    // second one.
    EXPECT_EQ(appState().SplashPending, 0);
    // The splash stays up while the keyboard is the main window's again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 5000));
    EXPECT_TRUE(splash->isVisible());

    splash->hide();
    main.repaint();
    // A showing that was only queued by the repaint would come now, so the check after this line
    // covers it too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(splash->isVisible());
    main.hide();
    // The splash screen is a child of main, which ends with this test; the shared entry must not
    // point to it after that.
    toolkit::windows().SplashScreen = nullptr;
    platform::setCurrentDir(previousDir);
}

TEST_F(PresentationTest, AboutBoxLayoutAndPictures)
{
    TZdAboutBox about;
    EXPECT_EQ(about.windowTitle(), "ZdAbout");
    EXPECT_EQ(about.size(), QSize(268, 207));
    EXPECT_EQ(about.font().pixelSize(), 11);
    EXPECT_TRUE(about.font().bold());
    EXPECT_EQ(child<QLabel>(about, "Comments")->text(), "Version 1.5d");
    EXPECT_TRUE(child<QLabel>(about, "Comments")->wordWrap());
    EXPECT_EQ(child<QLabel>(about, "ProductName")->text(), QString::fromUtf8("Zandor für Windows"));
    EXPECT_EQ(child<QLabel>(about, "Icon1")->size(), QSize(33, 33));
    EXPECT_FALSE(child<QLabel>(about, "Icon1")->pixmap().isNull());
    EXPECT_EQ(child<QLabel>(about, "ProgramIcon")->size(), QSize(81, 65));
    EXPECT_FALSE(child<QLabel>(about, "ProgramIcon")->pixmap().isNull());

    auto* bomb = child<TAnimated>(about, "Bomb");
    EXPECT_EQ(bomb->size(), QSize(100, 97));
    EXPECT_EQ(bomb->Interval(), 100);
    EXPECT_EQ(bomb->FrameCount(), 12);
    EXPECT_FALSE(bomb->Loop());
    // All three colour parts are full, so the check does not depend on their order. The strip's
    // corner must have exactly this white for the box's colour to show through.
    EXPECT_EQ(bomb->TransparentColor(), 0xFFFFFF);
    const QImage& strip = bomb->BitMap();
    EXPECT_EQ(strip.size(), QSize(1200, 97));
    EXPECT_EQ(strip.pixel(0, 0), qRgb(255, 255, 255));  // the white that shows the box's colour
}

// The About command three times: the bomb goes off on the first and the
// third showing; the second only rewinds it.
TEST_F(PresentationTest, TheAboutBoxThreeTimes)
{
    appState().SoundOn = 1;
    TMainForm main;
    TZdAboutBox about(&main);
    // The About command shows the box registered here. The box lives on the stack, so the entry is
    // cleared again at the end of the test.
    toolkit::windows().ZdAboutBox = &about;
    const auto played = RecordingSound::install(about.Sound());
    auto* bomb = child<TAnimated>(about, "Bomb");
    std::vector<bool> playedOnShowing;
    const auto showing = [&](QDialog&) {
        // Play is noted before the ticks are run, because running to the last frame switches it
        // off.
        playedOnShowing.push_back(bomb->Play());
        runTicks(*bomb);
    };
    // All three showings are announced before the first click, since each click opens the box at
    // once and needs its answer ready.
    for (int i = 0; i < 3; ++i)
        dialogs.expectModal("ZdAboutBox", showing);
    for (int i = 0; i < 3; ++i)
        child<QPushButton>(main, "ZdAbout")->click();
    dialogs.verify();
    EXPECT_EQ(playedOnShowing, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(bomb->Frame(), 11);
    // Three showings give two explosions: rewinding on the second passes no frame with a sound.
    EXPECT_EQ(*played, (std::vector<std::string>{DataDir + "/explode.wav", DataDir + "/explode.wav"}));
    toolkit::windows().ZdAboutBox = nullptr;
}

TEST_F(PresentationTest, AboutBoxOkClosesIt)
{
    TZdAboutBox about;
    about.show();
    child<QPushButton>(about, "OKButton")->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace

namespace {

// On screen: a visit to another program does not rewind the bomb; only the
// next opening of the box does.
TEST_F(PresentationTest, TheAboutBoxKeepsItsAnimationOverAVisitToAnotherProgram)
{
    OnScreen screen(dialogs);
    OtherProgram other;
    other.show();
    ASSERT_TRUE(giveKeyboard(other));
    TZdAboutBox about;
    auto* bomb = child<TAnimated>(about, "Bomb");
    bool visited = false;
    // showModal returns only when the box is closed, so the steps are queued beforehand and run
    // inside its event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(becomesActive(about));
        EXPECT_TRUE(bomb->Play());
        runTicks(*bomb);
        ASSERT_EQ(bomb->Frame(), 11);
        ASSERT_TRUE(giveKeyboard(other));
        ASSERT_TRUE(giveKeyboard(about));
        EXPECT_EQ(bomb->Frame(), 11);
        // A failed ASSERT leaves only the lambda, not the test. The flag, checked after showModal,
        // shows that the visit was carried out to its end.
        visited = true;
        // Closing the box is what lets showModal return; the same box is then opened a second time
        // below.
        child<QPushButton>(about, "OKButton")->click();
    });
    screen.service().showModal(about);
    EXPECT_TRUE(visited);

    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(becomesActive(about));
        EXPECT_EQ(bomb->Frame(), 0);
        about.accept();
    });
    screen.service().showModal(about);
}

// On screen: the splash screen rewinds when the person comes to it from one
// of the program's windows, not from another program.
TEST_F(PresentationTest, TheSplashScreenRewindsOnlyComingFromTheProgramsOwnWindow)
{
    OnScreen screen(dialogs);
    OtherProgram other;
    other.show();
    // This plain form stands for one of the program's own windows, in contrast to other. Which of
    // the two had the keyboard before decides whether the splash screen rewinds.
    toolkit::Form own;
    own.show();
    ASSERT_TRUE(giveKeyboard(own));
    TSplashScreen splash;
    // The timer would otherwise hide the splash screen if the changes of window took long enough.
    child<QTimer>(splash, "MTimer")->stop();
    auto* ani = child<TAnimated>(splash, "SPAni1");
    splash.show();
    ASSERT_TRUE(becomesActive(splash));
    EXPECT_TRUE(ani->Play());
    runTicks(*ani);
    ASSERT_EQ(ani->Frame(), 15);

    ASSERT_TRUE(giveKeyboard(other));
    ASSERT_TRUE(giveKeyboard(splash));
    EXPECT_EQ(ani->Frame(), 15);

    ASSERT_TRUE(giveKeyboard(own));
    ASSERT_TRUE(giveKeyboard(splash));
    EXPECT_EQ(ani->Frame(), 0);
    // The rewind does not start the animation again; it stays on frame 0.
    EXPECT_FALSE(ani->Play());
    splash.hide();
}

} // namespace
