/*
 * Builds an about box with product labels, a program picture, an animated strip and an OK button
 * that accepts the form. Activation can start the strip, which plays once, and BombChangeFrame()
 * hears of each new frame and starts the sound at BangFrame. The widgets are children of the form
 * or of BackgroundPanel, which delete them, so the raw pointers need no clean-up.
 */
#include "presentation/forms/tzdaboutbox.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "presentation/forms/pictures.h"
#include "presentation/forms/tanimated.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"

namespace {

constexpr int ClientWidth = 268;
constexpr int ClientHeight = 207;
constexpr int FrameTime = 100;  // ms
constexpr int Frames = 12;
// Counted from 0: at 100 ms a step it comes up about 800 ms after the start.
constexpr int BangFrame = 8;
constexpr std::int32_t White = 0xFFFFFF;

QLabel* picture(QWidget* parent, const char* name, const char* file, QRect where)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(where);
    // The picture is stretched to the rectangle whatever its own size; a missing file leaves the
    // label empty.
    label->setScaledContents(true);
    label->setPixmap(QPixmap::fromImage(LoadPicture(file)));
    return label;
}

} // namespace

TZdAboutBox::TZdAboutBox(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("ZdAboutBox");
    setWindowTitle("ZdAbout");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));

    BackgroundPanel = new QFrame(this);
    BackgroundPanel->setObjectName("BackgroundPanel");
    BackgroundPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    BackgroundPanel->setGeometry(9, 8, 249, 89);

    // Positions inside the panel count from its corner: 10,10 here is 19,18 on the form.
    Icon1 = picture(BackgroundPanel, "Icon1", SmallPictureFile, QRect(10, 10, 33, 33));
    ProductName = new QLabel(QString::fromUtf8("Zandor für Windows"), BackgroundPanel);
    ProductName->setObjectName("ProductName");
    ProductName->setGeometry(56, 12, 185, 20);
    Comments = new QLabel("Version 1.5d", BackgroundPanel);
    Comments->setObjectName("Comments");
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Comments->setGeometry(56, 38, 185, 42);

    ProgramIcon = picture(this, "ProgramIcon", LargePictureFile, QRect(9, 110, 81, 65));

    Bomb = new TAnimated(this);
    Bomb->setObjectName("Bomb");
    Bomb->setGeometry(98, 104, 100, 97);
    Bomb->SetInterval(FrameTime);
    Bomb->SetFrameCount(Frames);
    Bomb->SetLoop(false);
    // White in the strip is drawn in the control's own background colour.
    Bomb->SetTransparentColor(White);
    Bomb->SetBitMap(LoadPicture(BombStripFile));
    Bomb->OnChangeFrame = [this](TAnimated& sender) { BombChangeFrame(sender); };

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setGeometry(204, 170, 56, 28);
    toolkit::onClick(OKButton, [this] { accept(); });

    m_sound.LoadSoundRoutine();
}

TZdAboutBox::~TZdAboutBox() = default;

void TZdAboutBox::FormActivate()
{
    // After a full run the frame is 11, so this activation only returns to 0 and the next one
    // plays.
    if (Bomb->Frame() != 0)
        Bomb->SetFrame(0);
    else
        Bomb->SetPlay(true);
}

void TZdAboutBox::BombChangeFrame(TAnimated& sender)
{
    if (sender.Frame() == BangFrame)
        m_sound.PlaySoundFile("explode.wav");
}
