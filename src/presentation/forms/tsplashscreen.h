#pragma once
// The splash screen: shown over the main window when that is first painted,
// it plays its globe animation with a fanfare and goes again by its timer.

#include "presentation/forms/soundplayer.h"
#include "toolkit/form.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;
class TAnimated;

class TSplashScreen : public toolkit::Form {
    Q_OBJECT
public:
    explicit TSplashScreen(QWidget* parent = nullptr);
    ~TSplashScreen() override;

    [[nodiscard]] SoundPlayer& Sound() { return m_sound; }

protected:
    void FormActivate() override;
    void showEvent(QShowEvent* event) override;

private:
    void SPAni1ChangeFrame(TAnimated& sender);
    void MTimerTimer();

    QFrame* SpBevel1 = nullptr;
    TAnimated* SPAni1 = nullptr;
    QLabel* SPPanel1 = nullptr;
    QPlainTextEdit* SPMemo1 = nullptr;
    QTimer* MTimer = nullptr;
    SoundPlayer m_sound;
};
