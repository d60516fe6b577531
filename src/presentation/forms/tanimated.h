#pragma once
// A small animation control: the frames lie side by side in one picture strip,
// each as wide as the control, and a timer steps from frame to frame, forward
// or backward, once or in a loop. One colour of the strip may be drawn as the
// control's own colour. Every change of frame is reported.

#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

class TAnimated : public QWidget {
    Q_OBJECT
public:
    explicit TAnimated(QWidget* owner = nullptr);
    ~TAnimated() override;

    [[nodiscard]] std::int16_t Interval() const { return m_interval; }
    // A new interval replaces a running timer; 0 or less stops the ticks but
    // leaves Play on.
    void SetInterval(std::int16_t value);

    [[nodiscard]] std::int16_t FrameCount() const { return m_frameCount; }
    void SetFrameCount(std::int16_t value) { m_frameCount = value; }

    [[nodiscard]] std::int16_t Frame() const { return m_frame; }
    // Below 0 gives the last frame, otherwise the value wraps around the frame
    // count. A change reports itself through OnChangeFrame and repaints.
    void SetFrame(int value);

    [[nodiscard]] const QImage& BitMap() const { return m_bitMap; }
    // Takes the strip; the control becomes as high as the strip (30 when empty).
    void SetBitMap(const QImage& picture);

    [[nodiscard]] bool Play() const { return m_play; }
    void SetPlay(bool value);

    [[nodiscard]] bool Reverse() const { return m_reverse; }
    void SetReverse(bool value) { m_reverse = value; }
    [[nodiscard]] bool Loop() const { return m_loop; }
    void SetLoop(bool value) { m_loop = value; }

    // 0xRRGGBB; negative means none.
    [[nodiscard]] std::int32_t TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(std::int32_t value);

    // Called after every change of Frame, with the control as sender.
    std::function<void(TAnimated& sender)> OnChangeFrame;

    // One tick of the timer: the next frame, and the stop at the end unless looping.
    void FrameStep();
    // Whether the frame timer runs.
    [[nodiscard]] bool TimerRunning() const { return m_timer.isActive(); }
    // The frame as it is drawn, the transparent colour already replaced.
    [[nodiscard]] QImage FrameImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The frame arithmetic needs at least one frame.
    [[nodiscard]] int frames() const { return m_frameCount > 0 ? m_frameCount : 1; }
    void startTimer();

    QImage m_bitMap;
    std::int16_t m_frameCount = 1;
    std::int16_t m_frame = 0;
    // Stopping a QBasicTimer from inside its own tick is safe: the tick that
    // runs ends normally and no other follows.
    QBasicTimer m_timer;
    std::int16_t m_interval = 0;
    bool m_loop = true;
    bool m_reverse = false;
    bool m_play = false;
    std::int32_t m_transparentColor = -1;
};
