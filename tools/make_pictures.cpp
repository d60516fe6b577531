// Draws the program's pictures into PNG files:
//   globe16.png   the splash screen's strip: 16 frames of 105 x 105, a turning
//                 globe on which the program's Z comes up
//   bomb12.png    the about box's strip: 12 frames of 100 x 97 on white (white
//                 is drawn as the box's own colour): a bomb whose fuse burns
//                 down, the bang at frame 8, then the smoke
//   zandor.png    the program's icon, 128 x 128
//   zandor33.png  the about box's small picture, the icon at 33 x 33
//   hostpc.png    the about box's large picture, 81 x 65: a host and a PC
//                 with the records going from one to the other
//
//   make_pictures [--out DIR]
//
// Everything is drawn here with QPainter from shapes (no fonts), so the files
// come out the same on every run.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>

namespace {

constexpr double Pi = std::numbers::pi;
const QColor Gold(0xF2, 0xB8, 0x1C);
const QColor Navy(0x12, 0x2A, 0x6B);

// The letter Z as a filled outline in a box of the given size at the origin.
QPainterPath letterZ(double w, double h)
{
    const double bar = h * 0.2;
    QPainterPath z;
    z.moveTo(0, 0);
    z.lineTo(w, 0);
    z.lineTo(w, bar);
    z.lineTo(w * 0.32, h - bar);
    z.lineTo(w, h - bar);
    z.lineTo(w, h);
    z.lineTo(0, h);
    z.lineTo(0, h - bar);
    z.lineTo(w * 0.68, bar);
    z.lineTo(0, bar);
    z.closeSubpath();
    return z;
}

void drawZ(QPainter& p, QPointF centre, double w, double h, QColor fill, QColor edge, double edgeWidth)
{
    p.save();
    p.translate(centre.x() - w / 2, centre.y() - h / 2);
    p.setPen(QPen(edge, edgeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(fill);
    p.drawPath(letterZ(w, h));
    p.restore();
}

// One frame of the turning globe: the sphere shaded from the upper left, the
// meridians turned by angle, three parallels, and the Z at the given strength.
void drawGlobe(QPainter& p, QRectF box, double angle, double zStrength)
{
    const QPointF c = box.center();
    const double r = box.width() * 0.42;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(box, QColor(0xC0, 0xC0, 0xC0));

    QRadialGradient shade(c + QPointF(-r * 0.35, -r * 0.4), r * 1.5);
    shade.setColorAt(0.0, QColor(0x8F, 0xC8, 0xFF));
    shade.setColorAt(0.55, QColor(0x1E, 0x5C, 0xC8));
    shade.setColorAt(1.0, QColor(0x08, 0x1A, 0x50));
    p.setPen(QPen(QColor(0x05, 0x10, 0x30), 1.5));
    p.setBrush(shade);
    p.drawEllipse(c, r, r);

    p.setClipRegion(QRegion(QRect(int(c.x() - r), int(c.y() - r), int(2 * r), int(2 * r)), QRegion::Ellipse));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xD8, 0xEC, 0xFF, 170), 1.2));
    for (int k = 0; k < 6; ++k) {
        // A meridian at longitude phi shows as an ellipse of half width r * |sin phi|;
        // only its front half is drawn.
        const double phi = angle + k * Pi / 6;
        const double half = r * std::sin(phi);
        if (std::cos(phi) < 0)
            continue;
        QPainterPath m;
        m.moveTo(c.x(), c.y() - r);
        m.cubicTo(c.x() + half * 1.33, c.y() - r, c.x() + half * 1.33, c.y() + r, c.x(), c.y() + r);
        p.drawPath(m);
    }
    for (double lat : {-0.5, 0.0, 0.5}) {
        const double y = c.y() + r * std::sin(lat);
        const double half = r * std::cos(lat);
        p.drawEllipse(QPointF(c.x(), y), half, half * 0.18);
    }
    // A stream of records, little bars travelling round the equator with the turn.
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 10; ++k) {
        const double phi = angle * 2 + k * Pi / 5;
        if (std::cos(phi) < 0)
            continue;
        const double x = c.x() + r * 0.95 * std::sin(phi);
        const double width = 5.0 * std::cos(phi) + 1.0;
        p.setBrush(QColor(0xFF, 0xE0, 0x70, 220));
        p.drawRect(QRectF(x - width / 2, c.y() - 1.5, width, 3.0));
    }
    p.setClipping(false);

    if (zStrength > 0) {
        QColor fill = Gold;
        fill.setAlphaF(zStrength);
        QColor edge = Navy;
        edge.setAlphaF(zStrength);
        const double size = r * (0.6 + 0.5 * zStrength);
        drawZ(p, c, size, size, fill, edge, 2.0);
    }
    // The shine on top of everything.
    QRadialGradient shine(c + QPointF(-r * 0.4, -r * 0.45), r * 0.45);
    shine.setColorAt(0.0, QColor(255, 255, 255, 150));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(c, r, r);
    p.restore();
}

QImage globeStrip()
{
    constexpr int frames = 16;
    constexpr int size = 105;
    QImage strip(frames * size, size, QImage::Format_RGB32);
    QPainter p(&strip);
    for (int f = 0; f < frames; ++f) {
        // A turn and a half; the Z comes up over the last six frames.
        const double angle = 3 * Pi * f / (frames - 1);
        const double z = std::clamp((f - 9) / 6.0, 0.0, 1.0);
        drawGlobe(p, QRectF(f * size, 0, size, size), angle, z);
    }
    return strip;
}

// The bomb: a black ball with a sheen, a cap, and a fuse burnt down to a
// fraction; the spark sits at the fuse's end.
void drawBomb(QPainter& p, QRectF box, double fuseLeft, int sparkPhase)
{
    const QPointF ball(box.left() + 46, box.top() + 60);
    const double r = 28;
    QRadialGradient sheen(ball + QPointF(-10, -11), r * 1.3);
    sheen.setColorAt(0.0, QColor(0x8A, 0x8A, 0x98));
    sheen.setColorAt(0.35, QColor(0x30, 0x30, 0x3A));
    sheen.setColorAt(1.0, QColor(0x05, 0x05, 0x08));
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(sheen);
    p.drawEllipse(ball, r, r);
    p.setBrush(QColor(0x50, 0x50, 0x58));
    p.drawRect(QRectF(ball.x() + 11, ball.y() - r - 2, 12, 9));

    const QPointF start(ball.x() + 17, ball.y() - r - 2);
    QPainterPath fuse;
    fuse.moveTo(start);
    fuse.cubicTo(start + QPointF(4, -16), start + QPointF(24, -10), start + QPointF(30, -24));
    const double t = std::clamp(fuseLeft, 0.0, 1.0);
    QPainterPath left;
    left.moveTo(start);
    constexpr int steps = 40;
    for (int i = 1; i <= steps * t; ++i)
        left.lineTo(fuse.pointAtPercent(double(i) / steps));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x8B, 0x5A, 0x2B), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(left);

    const QPointF spark = fuse.pointAtPercent(t);
    p.setPen(QPen(QColor(0xFF, 0x8C, 0x00), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int k = 0; k < 8; ++k) {
        const double a = k * Pi / 4 + sparkPhase * 0.4;
        const double len = (k + sparkPhase) % 2 ? 7 : 4;
        p.drawLine(spark, spark + QPointF(len * std::cos(a), len * std::sin(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE0, 0x30));
    p.drawEllipse(spark, 2.5, 2.5);
}

// A star of the given number of points between an inner and an outer radius.
QPainterPath star(QPointF c, int points, double inner, double outer, double turn)
{
    QPainterPath s;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = turn + i * Pi / points;
        const double rad = i % 2 ? inner : outer;
        const QPointF q = c + QPointF(rad * std::cos(a), rad * std::sin(a));
        i == 0 ? s.moveTo(q) : s.lineTo(q);
    }
    s.closeSubpath();
    return s;
}

// The bang and its smoke: stage 0 is the flash, 1 the fire ball, 2 the smoke
// cloud, 3 what is left of it drifting apart.
void drawBang(QPainter& p, QRectF box, int stage)
{
    const QPointF c(box.left() + 50, box.top() + 50);
    if (stage == 0) {
        p.setPen(QPen(QColor(0xC0, 0x20, 0x00), 1.5));
        p.setBrush(QColor(0xFF, 0x50, 0x00));
        p.drawPath(star(c, 12, 22, 47, 0.1));
        p.setBrush(QColor(0xFF, 0xB0, 0x00));
        p.drawPath(star(c, 10, 14, 32, 0.4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xF0, 0x60));
        p.drawEllipse(c, 12, 12);
        return;
    }
    struct Puff {
        double dx, dy, r;
    };
    constexpr Puff puffs[] = {{0, 0, 20}, {-18, 6, 14}, {17, 8, 15}, {-8, -16, 13}, {12, -14, 12}, {2, 18, 12}};
    struct Look {
        double spread, size;
        QColor light, dark;
    };
    const Look looks[] = {
        {1.0, 1.0, QColor(0xFF, 0xC0, 0x40), QColor(0xC0, 0x50, 0x10)},
        {1.25, 1.15, QColor(0xB8, 0xB8, 0xB8), QColor(0x60, 0x60, 0x60)},
        {1.6, 0.7, QColor(0xD8, 0xD8, 0xD8), QColor(0x98, 0x98, 0x98)},
    };
    const Look& look = looks[stage - 1];
    p.setPen(QPen(look.dark.darker(130), 1));
    for (const Puff& puff : puffs) {
        const QPointF at = c + QPointF(puff.dx * look.spread, puff.dy * look.spread);
        const double r = puff.r * look.size;
        QRadialGradient g(at - QPointF(r * 0.3, r * 0.3), r * 1.2);
        g.setColorAt(0.0, look.light);
        g.setColorAt(1.0, look.dark);
        p.setBrush(g);
        p.drawEllipse(at, r, r);
    }
}

QImage bombStrip()
{
    constexpr int frames = 12;
    constexpr int width = 100;
    constexpr int height = 97;
    QImage strip(frames * width, height, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < frames; ++f) {
        const QRectF box(f * width, 0, width, height);
        p.setClipRect(box);
        if (f < 8)
            drawBomb(p, box, 1.0 - f / 8.0, f);
        else
            drawBang(p, box, f - 8);
    }
    return strip;
}

// The icon: a navy tile with the gold Z and two arrows, host to PC and back.
QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    QLinearGradient tile(0, 0, 128, 128);
    tile.setColorAt(0.0, QColor(0x2A, 0x4E, 0xB0));
    tile.setColorAt(1.0, QColor(0x0C, 0x1C, 0x50));
    p.setPen(QPen(QColor(0x06, 0x10, 0x30), 3));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 20, 20);
    drawZ(p, QPointF(64, 62), 66, 70, Gold, QColor(0x6A, 0x48, 0x00), 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xF0, 0xFF));
    QPainterPath right;  // along the top: host to PC
    right.moveTo(24, 16); right.lineTo(94, 16); right.lineTo(94, 10); right.lineTo(108, 20);
    right.lineTo(94, 30); right.lineTo(94, 24); right.lineTo(24, 24); right.closeSubpath();
    p.drawPath(right);
    QPainterPath left;  // along the bottom: PC to host
    left.moveTo(104, 104); left.lineTo(34, 104); left.lineTo(34, 98); left.lineTo(20, 108);
    left.lineTo(34, 118); left.lineTo(34, 112); left.lineTo(104, 112); left.closeSubpath();
    p.drawPath(left);
    return image;
}

// A host cabinet on the left, a PC on the right, records flying between them.
QImage hostAndPc()
{
    QImage image(81, 65, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The host: a tall cabinet with tape reels.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0x30, 0x48, 0x88));
    p.drawRect(QRectF(3, 6, 24, 54));
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    p.drawEllipse(QPointF(15, 17), 7, 7);
    p.drawEllipse(QPointF(15, 34), 7, 7);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(15, 17), 2, 2);
    p.drawEllipse(QPointF(15, 34), 2, 2);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 1 ? QColor(0xFF, 0x40, 0x20) : QColor(0x40, 0xFF, 0x60));
        p.drawRect(QRectF(7 + i * 6, 48, 3, 3));
    }
    // The PC: a screen on a box, with a keyboard.
    p.setBrush(QColor(0xE8, 0xE0, 0xC8));
    p.drawRect(QRectF(50, 10, 28, 22));
    p.setBrush(QColor(0x10, 0x30, 0x10));
    p.drawRect(QRectF(53, 13, 22, 16));
    p.setPen(QPen(QColor(0x40, 0xFF, 0x40), 1));
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(55, 16 + line * 3.5), QPointF(55 + 6 + (line * 5) % 13, 16 + line * 3.5));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xE8, 0xE0, 0xC8));
    p.drawRect(QRectF(48, 34, 32, 10));
    p.drawRect(QRectF(46, 48, 34, 8));
    // Records on their way.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i % 2 ? Gold : QColor(0xFF, 0xFF, 0xF0));
        p.drawRect(QRectF(30 + i * 4.5, 18 + (i % 2) * 6, 3.5, 2.5));
    }
    p.setBrush(Navy);
    QPainterPath arrow;
    arrow.moveTo(31, 34); arrow.lineTo(42, 34); arrow.lineTo(42, 31); arrow.lineTo(47, 36);
    arrow.lineTo(42, 41); arrow.lineTo(42, 38); arrow.lineTo(31, 38); arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

bool save(const QImage& image, const std::string& dir, const char* name)
{
    const std::string path = dir + "/" + name;
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: %d x %d\n", path.c_str(), image.width(), image.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string outDir = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: make_pictures [--out DIR]\n");
            return 2;
        }
    }
    const bool ok = save(globeStrip(), outDir, "globe16.png") && save(bombStrip(), outDir, "bomb12.png") &&
                    save(icon(128), outDir, "zandor.png") && save(icon(33), outDir, "zandor33.png") &&
                    save(hostAndPc(), outDir, "hostpc.png");
    return ok ? 0 : 1;
}
