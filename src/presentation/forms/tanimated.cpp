/*
 * Steps through a picture strip by timer and paints the current frame. A tick goes from
 * timerEvent() to FrameStep(), which moves on through SetFrame(); that stores the frame, calls
 * OnChangeFrame and asks for a repaint, and paintEvent() draws what FrameImage() cuts from the
 * strip. The timer runs only while Play is on and the interval is above 0, whichever of the two is
 * set first.
 */
#include "presentation/forms/tanimated.h"

#include <QPainter>
#include <QTimerEvent>

#include "toolkit/dispatch.h"

namespace {

constexpr int DefaultSize = 30;

} // namespace

TAnimated::TAnimated(QWidget* owner) : QWidget(owner)
{
    resize(DefaultSize, DefaultSize);
    // The control paints all of its area; nothing needs to be drawn beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TAnimated::~TAnimated() = default;

void TAnimated::SetInterval(std::int16_t value)
{
    if (value == m_interval)
        return;
    m_timer.stop();
    m_interval = value;
    if (m_play && value > 0)
        startTimer();
}

void TAnimated::SetPlay(bool value)
{
    if (value == m_play)
        return;
    m_play = value;
    if (value && m_interval > 0)
        startTimer();
    if (!value)
        m_timer.stop();
}

void TAnimated::startTimer()
{
    m_timer.start(m_interval, this);
}

void TAnimated::SetFrame(int value)
{
    const int count = frames();
    // With 16 frames, -1 gives 15 and 16 gives 0, so FrameStep() can step past either end.
    const int result = value < 0 ? count - 1 : value % count;
    if (result == m_frame)
        return;
    m_frame = static_cast<std::int16_t>(result);
    if (OnChangeFrame)
        OnChangeFrame(*this);
    update();
}

void TAnimated::SetBitMap(const QImage& picture)
{
    m_bitMap = picture.convertToFormat(QImage::Format_RGB32);
    // The width stays, as it is the width of one frame, not of the strip.
    const int height = m_bitMap.height() > 0 ? m_bitMap.height() : DefaultSize;
    resize(width(), height);
    update();
}

void TAnimated::SetTransparentColor(std::int32_t value)
{
    if (value == m_transparentColor)
        return;
    m_transparentColor = value;
    update();
}

void TAnimated::FrameStep()
{
    bool atEnd = false;
    if (m_reverse) {
        SetFrame(m_frame - 1);
        atEnd = m_frame == 0;
    } else {
        SetFrame(m_frame + 1);
        atEnd = m_frame == frames() - 1;
    }
    // Judged after the step: of 16 frames, forward play stops on 15 and reverse play on 0, with
    // that last frame already reported.
    if (atEnd && !m_loop) {
        m_play = false;
        m_timer.stop();
    }
}

void TAnimated::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    toolkit::dispatch([this] { FrameStep(); });
}

QImage TAnimated::FrameImage() const
{
    const QColor own = palette().color(backgroundRole());
    QImage image(width(), height(), QImage::Format_RGB32);
    image.fill(own);
    if (m_bitMap.height() <= 0)
        return image;
    // At width 105, frame 3 starts at x = 315 of the strip.
    const QRect source(width() * m_frame, 0, width(), height());
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), m_bitMap, source);
    painter.end();
    if (m_transparentColor >= 0) {
        // RGB32 pixels are compared whole, so the key needs the alpha byte 0xFF they carry; only
        // exact matches are replaced.
        const QRgb key = 0xFF000000u | static_cast<QRgb>(m_transparentColor & 0xFFFFFF);
        const QRgb replacement = own.rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key)
                    line[x] = replacement;
        }
    }
    return image;
}

void TAnimated::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bitMap.height() <= 0) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.drawImage(QPoint(0, 0), FrameImage());
}
