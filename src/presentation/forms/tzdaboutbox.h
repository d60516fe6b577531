#pragma once
// The about box "ZdAbout": the program's name, version and pictures, and a
// bomb that goes off on every other showing.

#include "presentation/forms/soundplayer.h"
#include "toolkit/form.h"

class QFrame;
class QLabel;
class QPushButton;
class TAnimated;

class TZdAboutBox : public toolkit::Form {
    Q_OBJECT
public:
    explicit TZdAboutBox(QWidget* parent = nullptr);
    ~TZdAboutBox() override;

    [[nodiscard]] SoundPlayer& Sound() { return m_sound; }

protected:
    void FormActivate() override;

private:
    void BombChangeFrame(TAnimated& sender);

    QFrame* BackgroundPanel = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Icon1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    TAnimated* Bomb = nullptr;
    QPushButton* OKButton = nullptr;
    SoundPlayer m_sound;
};
