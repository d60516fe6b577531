/*
 * Builds a frameless form that shows a strip animation, a product text and a title, and closes
 * itself by timer. Activation starts the animation; its frame changes come back through
 * OnChangeFrame and set off the sound at frame 1. MTimer works apart from the animation and is
 * started in the constructor, so its time counts from creation, not from showing.
 */
#include "presentation/forms/tsplashscreen.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include "presentation/forms/pictures.h"
#include "presentation/forms/tanimated.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"

namespace {

constexpr int ClientWidth = 366;
constexpr int ClientHeight = 282;
// The 16 frames take 15 steps of 150 ms, 2250 ms in all, well within this time.
constexpr int CloseInterval = 13000;  // ms
constexpr int FrameTime = 150;        // ms
constexpr int Frames = 16;
const QColor Silver(192, 192, 192);

const char* const ProductText =
    "Zandor v1.5d\n"
    "Sätze zwischen Host und PC\n"
    "EBCDIC, ASCII und ANSI\n"
    "feste und variable Sätze\n"
    "dBase-Tabellen, Strukturen\n"
    "Musterdateien";

} // namespace

TSplashScreen::TSplashScreen(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("SplashScreen");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(ClientWidth, ClientHeight);
    setCursor(Qt::CrossCursor);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, Silver);
    setPalette(silver);
    setAutoFillBackground(true);

    SpBevel1 = new QFrame(this);
    SpBevel1->setObjectName("SpBevel1");
    SpBevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpBevel1->setLineWidth(2);
    SpBevel1->setGeometry(7, 7, 352, 233);

    SPAni1 = new TAnimated(this);
    SPAni1->setObjectName("SPAni1");
    SPAni1->setGeometry(22, 20, 105, 105);
    SPAni1->SetInterval(FrameTime);
    SPAni1->SetFrameCount(Frames);
    SPAni1->SetLoop(false);
    // Sets the height anew from the strip, or to 30 without a picture; of the size given above
    // only the width stays.
    SPAni1->SetBitMap(LoadPicture(SplashStripFile));
    SPAni1->OnChangeFrame = [this](TAnimated& sender) { SPAni1ChangeFrame(sender); };

    SPMemo1 = new QPlainTextEdit(this);
    SPMemo1->setObjectName("SPMemo1");
    SPMemo1->setReadOnly(true);
    SPMemo1->setFrameStyle(QFrame::NoFrame);
    SPMemo1->setFont(toolkit::boldPixelFont("Arial", 13, QFont::SansSerif));
    SPMemo1->setPalette(silver);
    SPMemo1->setBackgroundVisible(false);
    SPMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SPMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SPMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    SPMemo1->setPlainText(QString::fromUtf8(ProductText));
    SPMemo1->setGeometry(136, 20, 216, 110);
    // The text area is filled with the Base colour, not Window, so silver is needed here as well.
    QPalette memoColours = SPMemo1->palette();
    memoColours.setColor(QPalette::Base, Silver);
    SPMemo1->setPalette(memoColours);

    SPPanel1 = new QLabel(QString::fromUtf8("Zandor für Windows"), this);
    SPPanel1->setObjectName("SPPanel1");
    SPPanel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    SPPanel1->setLineWidth(1);
    SPPanel1->setMidLineWidth(2);
    SPPanel1->setAlignment(Qt::AlignCenter);
    QFont display = toolkit::boldPixelFont("URW Chancery L", 27, QFont::Fantasy);
    // A calligraphic face where there is one, else a serif in italics.
    display.setFamilies({"URW Chancery L", "Z003", "DejaVu Serif", "Liberation Serif"});
    display.setItalic(true);
    SPPanel1->setFont(display);
    SPPanel1->setGeometry(18, 150, 330, 70);

    for (QWidget* control : {static_cast<QWidget*>(SpBevel1), static_cast<QWidget*>(SPAni1),
                             static_cast<QWidget*>(SPMemo1), static_cast<QWidget*>(SPPanel1)})
        control->setCursor(Qt::WaitCursor);
    // The viewport lies over the memo and has a cursor of its own, which would show instead.
    SPMemo1->viewport()->setCursor(Qt::WaitCursor);

    // The timer runs from creation on and keeps running: each firing closes
    // the window, also one that was shown again in between.
    MTimer = new QTimer(this);
    MTimer->setObjectName("MTimer");
    MTimer->setInterval(CloseInterval);
    connect(MTimer, &QTimer::timeout, this, [this] { toolkit::dispatch([this] { MTimerTimer(); }); });
    MTimer->start();

    m_sound.LoadSoundRoutine();
}

TSplashScreen::~TSplashScreen() = default;

void TSplashScreen::showEvent(QShowEvent* event)
{
    // On a free area of 1920 x 1040 at 0,0 the centres are 959,519 and 182,140, so the form goes
    // to 777,379. This runs at each show, so a form moved in between is centred again.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    toolkit::Form::showEvent(event);
}

void TSplashScreen::FormActivate()
{
    // A frame other than 0 is only set back to 0, which neither starts nor stops the timer: a
    // running animation begins again, a finished one stays on frame 0 until the next activation.
    if (SPAni1->Frame() != 0)
        SPAni1->SetFrame(0);
    else
        SPAni1->SetPlay(true);
    // The splash only shows itself: the keyboard goes back to the main window
    // at once, so that its commands answer while the splash is still up.
    QTimer::singleShot(0, this, [this] {
        // The zero delay lets the activation under way finish first. A hidden owner is left alone.
        if (QWidget* owner = parentWidget(); owner && owner->window()->isVisible())
            owner->window()->activateWindow();
    });
}

void TSplashScreen::SPAni1ChangeFrame(TAnimated& sender)
{
    // The first step away from frame 0; the jump back to 0 is reported too but makes no sound.
    if (sender.Frame() == 1)
        m_sound.PlaySoundFile("20th.wav");
}

void TSplashScreen::MTimerTimer()
{
    close();
}
