// Draws the pictures of the launcher windows (splash, main menu, about box,
// open/compaction/conversion banners) and of the main windows' toolbars into PNG files.
//
// The PNGs are committed beside this file, so the build never runs it. To
// redraw them after a change here, run ./make_pictures.sh in this folder.
//
// Everything is drawn with QPainter from shapes and the IPA Gothic font, so
// the result depends only on this file, Qt and the font files.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Palette: one family of blues, a pale ground and a dark ink.
const QColor kNavy(0x12, 0x35, 0x5b);
const QColor kBlue(0x1f, 0x5f, 0xa8);
const QColor kSky(0x4f, 0x95, 0xdc);
const QColor kPale(0xdd, 0xeb, 0xf9);
const QColor kWhite(0xff, 0xff, 0xff);
const QColor kInk(0x10, 0x2a, 0x4a);

// Read by font() each time it makes a font, so main must set it before the first picture is drawn.
// It stays a plain QString because a QFont should not be built before the QGuiApplication exists.
QString gFamily;  // IPA Gothic, registered at start

// The size is in pixels, not points, so it does not vary with the screen's resolution.
// setPixelSize takes an int, hence the rounding: a sign at 0.78 of a 16 pixel square asks for
// 12.48 and gets 12, at 32 pixels it asks for 24.96 and gets 25. Without hinting the outlines keep
// the shapes designed in the font file.
QFont font(double pixelSize, bool bold = false)
{
    QFont f(gFamily);
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing them matters for the pictures with rounded
    // corners or a round badge, which never paint the whole canvas.
    img.fill(Qt::transparent);
    return img;
}

// The hints belong to one painter, so each picture calls this for its own painter before drawing.
// They survive the save and restore pairs in the drawing functions below.
void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Text drawn as a path: crisp at any size and identical from run to run.
void drawText(QPainter &p, const QPointF &baseline, const QString &text, const QFont &f,
              const QBrush &fill, const QColor &shadow = QColor(), double shadowOffset = 0)
{
    QPainterPath path;
    path.addText(baseline, f, text);
    // The default argument is an invalid colour, which means no shadow. When there is one it is
    // filled first, so that the text lies on top, and the shift is undone before the text is
    // filled.
    if (shadow.isValid()) {
        p.save();
        p.translate(shadowOffset, shadowOffset);
        p.fillPath(path, shadow);
        p.restore();
    }
    p.fillPath(path, fill);
}

// Measures the same outline that drawText fills, from the start point to the right edge of the
// last glyph's ink. Any blank space before the first glyph therefore counts, and blank space after
// the last one does not.
double textWidth(const QString &text, const QFont &f)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), f, text);
    return path.boundingRect().right();
}

// Soft light streaks across a dark ground, the common motif of the pictures.
void streaks(QPainter &p, const QRectF &r, double alpha)
{
    p.save();
    p.setClipRect(r);
    p.setPen(Qt::NoPen);
    // Each band reaches from its curve down to the bottom of r, so the three overlap and add up in
    // the lower part. They start at 0.55, 0.73 and 0.91 of the height on the left. With alpha 0.10
    // their strengths are 0.10, 0.05 and about 0.033.
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        const double y0 = r.top() + r.height() * (0.55 + 0.18 * i);
        path.moveTo(r.left(), y0);
        path.cubicTo(r.left() + r.width() * 0.35, y0 - r.height() * 0.55,
                     r.left() + r.width() * 0.65, y0 + r.height() * 0.25,
                     r.right(), y0 - r.height() * (0.45 - 0.1 * i));
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        QColor c = kWhite;
        c.setAlphaF(alpha / (i + 1));
        p.fillPath(path, c);
    }
    // Lifts the clip and brings back the caller's pen, so what the caller draws next is not
    // confined to r.
    p.restore();
}

// ---------------------------------------------------------------- icons
// Each icon is drawn white inside a box of size s at the origin.

using Icon = std::function<void(QPainter &, double s)>;

// Round caps and joins make separately drawn lines meet without notches, which the arrowheads of
// the icons depend on. The width is a share of the icon's box, so a stroke scales with its icon.
QPen strokePen(double w)
{
    QPen pen(kWhite, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

void iconAdmin(QPainter &p, double s)
{
    // A person with a key: the administrator.
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(s * 0.40, s * 0.30), s * 0.15, s * 0.15);
    QPainterPath body;
    body.moveTo(s * 0.12, s * 0.86);
    // A cubic curve does not reach its control points: the shoulders peak at 0.25 * 0.86 + 0.75 *
    // 0.52 = 0.605 of s. The head ends at 0.45, so a gap stays between them. The other person
    // shapes are built in the same way.
    body.cubicTo(s * 0.12, s * 0.52, s * 0.68, s * 0.52, s * 0.68, s * 0.86);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(strokePen(s * 0.07));
    // Clears the white brush used for the body, since otherwise the ring of the key would come out
    // as a filled disc.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.76, s * 0.42), s * 0.11, s * 0.11);
    p.drawLine(QPointF(s * 0.76, s * 0.53), QPointF(s * 0.76, s * 0.88));
    p.drawLine(QPointF(s * 0.76, s * 0.72), QPointF(s * 0.86, s * 0.72));
    p.drawLine(QPointF(s * 0.76, s * 0.84), QPointF(s * 0.88, s * 0.84));
}

void iconCustomer(QPainter &p, double s)
{
    // Two people: the customers.
    p.setPen(Qt::NoPen);
    QColor back = kWhite;
    // The rear figure is slightly see-through so that it can be told from the solid one in front,
    // which is drawn after it and covers part of it.
    back.setAlphaF(0.7);
    p.setBrush(back);
    p.drawEllipse(QPointF(s * 0.66, s * 0.30), s * 0.13, s * 0.13);
    QPainterPath b2;
    b2.moveTo(s * 0.44, s * 0.80);
    b2.cubicTo(s * 0.44, s * 0.50, s * 0.90, s * 0.50, s * 0.90, s * 0.80);
    b2.closeSubpath();
    p.drawPath(b2);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(s * 0.36, s * 0.36), s * 0.15, s * 0.15);
    QPainterPath b1;
    b1.moveTo(s * 0.08, s * 0.90);
    b1.cubicTo(s * 0.08, s * 0.56, s * 0.64, s * 0.56, s * 0.64, s * 0.90);
    b1.closeSubpath();
    p.drawPath(b1);
}

void iconRepair(QPainter &p, double s)
{
    // A spanner.
    p.save();
    p.translate(s * 0.5, s * 0.5);
    // Negative angles turn counter-clockwise, so the spanner, built upright around the origin,
    // ends with its head at the upper left. The origin was first moved to the middle of the box,
    // which makes that the turning point.
    p.rotate(-45);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-s * 0.07, -s * 0.05, s * 0.14, s * 0.46), s * 0.07, s * 0.07);
    QPainterPath head;
    head.addEllipse(QPointF(0, -s * 0.18), s * 0.22, s * 0.22);
    QPainterPath jaw;
    jaw.addRect(QRectF(-s * 0.075, -s * 0.44, s * 0.15, s * 0.24));
    // The jaw is cut out of the outline instead of being painted over, because the ground behind
    // is a gradient with no single colour to match. The cut begins at -0.44, above the head's top
    // at -0.40, so the notch is open at the end.
    QPainterPath spanner = handle.united(head).subtracted(jaw);
    p.fillPath(spanner, kWhite);
    p.restore();
}

void iconConvert(QPainter &p, double s)
{
    // Two arrows passing data from one side to the other.
    p.setPen(strokePen(s * 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(s * 0.14, s * 0.34), QPointF(s * 0.80, s * 0.34));
    p.drawLine(QPointF(s * 0.64, s * 0.18), QPointF(s * 0.82, s * 0.34));
    p.drawLine(QPointF(s * 0.64, s * 0.50), QPointF(s * 0.82, s * 0.34));
    // The lower arrow is the upper one mirrored left to right (x becomes 1 - x) and moved down by
    // 0.36. Lower opacity sets it apart, so a change to one arrow's points should be carried over
    // to the other.
    QPen faint = strokePen(s * 0.09);
    QColor c = kWhite;
    c.setAlphaF(0.75);
    faint.setColor(c);
    p.setPen(faint);
    p.drawLine(QPointF(s * 0.86, s * 0.70), QPointF(s * 0.20, s * 0.70));
    p.drawLine(QPointF(s * 0.36, s * 0.54), QPointF(s * 0.18, s * 0.70));
    p.drawLine(QPointF(s * 0.36, s * 0.86), QPointF(s * 0.18, s * 0.70));
}

void iconCompact(QPainter &p, double s)
{
    // A database cylinder pressed by two arrows.
    p.setPen(strokePen(s * 0.07));
    // badge and toolPicture leave their gradient brush set when they call an icon. Without this
    // line the ellipse would be filled with it.
    p.setBrush(Qt::NoBrush);
    const QRectF top(s * 0.30, s * 0.28, s * 0.40, s * 0.14);
    p.drawEllipse(top);
    p.drawLine(QPointF(s * 0.30, s * 0.35), QPointF(s * 0.30, s * 0.66));
    p.drawLine(QPointF(s * 0.70, s * 0.35), QPointF(s * 0.70, s * 0.66));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 180 and sweeping 180 gives the lower half of the ellipse. Its middle lies at
    // 0.59 + 0.07 = 0.66, exactly where the two side lines end.
    p.drawArc(QRectF(s * 0.30, s * 0.59, s * 0.40, s * 0.14), 180 * 16, 180 * 16);
    p.drawArc(QRectF(s * 0.30, s * 0.44, s * 0.40, s * 0.14), 180 * 16, 180 * 16);
    // arrows from above and below
    p.drawLine(QPointF(s * 0.50, s * 0.02), QPointF(s * 0.50, s * 0.20));
    p.drawLine(QPointF(s * 0.40, s * 0.11), QPointF(s * 0.50, s * 0.21));
    p.drawLine(QPointF(s * 0.60, s * 0.11), QPointF(s * 0.50, s * 0.21));
    p.drawLine(QPointF(s * 0.50, s * 0.98), QPointF(s * 0.50, s * 0.80));
    p.drawLine(QPointF(s * 0.40, s * 0.89), QPointF(s * 0.50, s * 0.79));
    p.drawLine(QPointF(s * 0.60, s * 0.89), QPointF(s * 0.50, s * 0.79));
}

// Centred across the box by the measured width, while the baseline is fixed at 0.82 of s. fillPath
// ignores the painter's pen and brush, so neither needs to be set here.
void iconHelp(QPainter &p, double s)
{
    QFont f = font(s * 0.86, true);
    const double w = textWidth(QStringLiteral("?"), f);
    drawText(p, QPointF((s - w) / 2, s * 0.82), QStringLiteral("?"), f, kWhite);
}

// A letter i made of a dot and a rounded stem. Being plain shapes, it does not depend on the font.
void iconVersion(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(s * 0.5, s * 0.20), s * 0.09, s * 0.09);
    p.drawRoundedRect(QRectF(s * 0.42, s * 0.38, s * 0.16, s * 0.50), s * 0.05, s * 0.05);
}

void iconExit(QPainter &p, double s)
{
    // The power symbol.
    p.setPen(strokePen(s * 0.09));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 120 degrees and sweeps 300, ending at 420, which is 60 degrees. That
    // leaves a 60 degree gap centred on the top, and the upright line passes through it.
    p.drawArc(QRectF(s * 0.18, s * 0.20, s * 0.64, s * 0.64), 120 * 16, 300 * 16);
    p.drawLine(QPointF(s * 0.5, s * 0.10), QPointF(s * 0.5, s * 0.48));
}

// A round blue badge with an icon, as used on the buttons and banners.
void badge(QPainter &p, const QPointF &centre, double radius, const Icon &icon,
           const QColor &from = kSky, const QColor &to = kNavy)
{
    // The light centre sits up and to the left of the middle. The farthest point of the rim is
    // about 1.64 radii from it, just beyond the gradient's 1.6, so the lower right edge reaches
    // the full end colour.
    QRadialGradient g(centre - QPointF(radius * 0.4, radius * 0.5), radius * 1.6);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(QPen(QColor(255, 255, 255, 200), std::max(1.0, radius * 0.06)));
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
    // The icon's box has a side of 1.3 radii, so its corners lie about 0.92 radii from the centre
    // and the whole box fits inside the disc. A radius of 20 gives a box of 26 pixels.
    const double s = radius * 1.3;
    // Icons draw from the origin and change pen and brush freely. The restore undoes both the move
    // and those changes, but the badge's own outline pen and gradient brush stay set for the
    // caller.
    p.save();
    p.translate(centre - QPointF(s / 2, s / 2));
    icon(p, s);
    p.restore();
}

// ---------------------------------------------------------------- pictures

// One of the eight menu buttons, 180 x 53 (2700 x 800 twips).
QImage menuButton(const QString &word, const Icon &icon)
{
    const int w = 180, h = 53;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    // The half pixel inset centres the one pixel outline on a row of pixels, so its straight sides
    // are sharp and none of it falls outside the canvas.
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, kWhite);
    g.setColorAt(0.5, QColor(0xee, 0xf5, 0xfd));
    g.setColorAt(1, QColor(0xc9, 0xdf, 0xf5));
    p.setPen(QPen(kBlue, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 7, 7);
    // a thin highlight under the top edge
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.drawLine(QPointF(7, 2), QPointF(w - 7, 2));
    badge(p, QPointF(28, h / 2.0), 19, icon);
    // Words of five or more characters get the smaller size: コンバート is drawn at 19 pixels, 顧客管理 at
    // 21.
    QFont f = font(word.size() >= 5 ? 19 : 21, true);
    const double tw = textWidth(word, f);
    // The word is centred between 54, to the right of the badge, and 8 pixels short of the right
    // edge, a room of 118 pixels. A word 84 wide starts at 54 + 17 = 71. Nothing shrinks a word
    // wider than the room, which would run into the margins on both sides.
    const double left = 54 + (w - 54 - 8 - tw) / 2;
    drawText(p, QPointF(left, h / 2.0 + f.pixelSize() * 0.38), word, f, kInk);
    return img;
}

// The splash picture: the program's name on a deep blue ground. The right part
// is left quiet for the large figure that the splash window puts beside it.
QImage splash()
{
    const int w = 480, h = 240;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, kNavy);
    g.setColorAt(0.6, kBlue);
    g.setColorAt(1, kSky);
    p.fillRect(img.rect(), g);
    streaks(p, QRectF(0, 0, w, h), 0.10);
    // a frame line
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(Qt::NoBrush);
    // Offsets of 6.5 put the one pixel line on whole pixels, six pixels in from each edge.
    p.drawRect(QRectF(6.5, 6.5, w - 13, h - 13));
    drawText(p, QPointF(32, 128), QStringLiteral("ヴァルロ"), font(78, true), kWhite,
             QColor(0, 0, 0, 90), 3);
    drawText(p, QPointF(36, 166), QStringLiteral("VARLO"), font(22, true), QColor(0xbf, 0xdb, 0xf7));
    drawText(p, QPointF(36, 204), QStringLiteral("顧客管理・修理管理システム"), font(18), kPale);
    return img;
}

// The title banner across the top of the main menu.
QImage menuBanner()
{
    const int w = 570, h = 66;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kNavy);
    g.setColorAt(0.7, kBlue);
    g.setColorAt(1, kSky);
    p.fillRect(img.rect(), g);
    streaks(p, QRectF(0, 0, w, h), 0.08);
    // Drawn after the streaks, so this three pixel strip along the bottom keeps one even colour.
    p.fillRect(QRectF(0, h - 3, w, 3), QColor(0x9c, 0xc8, 0xf0));
    drawText(p, QPointF(22, 45), QStringLiteral("ヴァルロ３"), font(36, true), kWhite,
             QColor(0, 0, 0, 90), 2);
    drawText(p, QPointF(232, 44), QStringLiteral("メインメニュー"), font(22), kPale);
    // The three texts of this banner start at fixed places and are not measured. This one has 150
    // pixels before the picture ends, and a longer text would be cut off there.
    drawText(p, QPointF(w - 150, 44), QStringLiteral("顧客管理・修理管理"), font(14),
             QColor(0xd6, 0xe8, 0xfa));
    return img;
}

// The gradient behind the menu buttons.
QImage menuBackground()
{
    const int w = 570, h = 200;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xe6, 0xf0, 0xfb));
    g.setColorAt(1, QColor(0x6f, 0xa6, 0xdf));
    p.fillRect(img.rect(), g);
    // A second layer over the vertical gradient: white that grows from fully transparent at the
    // left to alpha 60 at the right. It lightens the ground sideways and so has to be painted
    // after it.
    QLinearGradient side(0, 0, w, 0);
    side.setColorAt(0, QColor(255, 255, 255, 0));
    side.setColorAt(1, QColor(255, 255, 255, 60));
    p.fillRect(img.rect(), side);
    return img;
}

// The program's icon for the about box (and the windows).
QImage appIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    begin(p);
    // All measures are shares of the size, so one drawing serves both icons that main writes. The
    // line widths have a floor of one pixel: the outline is 2 pixels wide at size 64 and 1 at size
    // 32, and the shadow offset is 1.6 at 64 but raised from 0.8 to 1 at 32.
    const double s = size;
    const QRectF r(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    QLinearGradient g(0, 0, s, s);
    g.setColorAt(0, kSky);
    g.setColorAt(1, kNavy);
    p.setPen(QPen(QColor(255, 255, 255, 230), std::max(1.0, s / 32)));
    p.setBrush(g);
    p.drawRoundedRect(r, s * 0.2, s * 0.2);
    QFont big = font(s * 0.62, true);
    const QString three = QStringLiteral("３");
    const double tw = textWidth(three, big);
    drawText(p, QPointF((s - tw) / 2 - s * 0.02, s * 0.66), three, big, kWhite,
             QColor(0, 0, 0, 80), std::max(1.0, s / 40));
    QFont small = font(s * 0.17, true);
    const QString name = QStringLiteral("VARLO");
    drawText(p, QPointF((s - textWidth(name, small)) / 2, s * 0.87), name, small, kPale);
    return img;
}

// A banner with a badge and a word, across the top of the open, compaction and
// conversion windows.
QImage banner(const QString &word, const QString &sub, const Icon &icon)
{
    const int w = 360, h = 56;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kNavy);
    g.setColorAt(0.75, kBlue);
    g.setColorAt(1, kSky);
    p.fillRect(img.rect(), g);
    streaks(p, QRectF(0, 0, w, h), 0.08);
    // Lighter colours than the badge's defaults, whose navy rim would be lost against the navy
    // left end of the banner.
    badge(p, QPointF(30, h / 2.0), 20, icon, QColor(0x7f, 0xb8, 0xee), kBlue);
    drawText(p, QPointF(62, 37), word, font(26, true), kWhite, QColor(0, 0, 0, 90), 2);
    QFont f = font(13);
    // Aligned to the right: the start is found by going back the measured width from 12 pixels
    // inside the edge. A text 110 wide starts at 360 - 12 - 110 = 238. A longer one grows to the
    // left, towards the word.
    drawText(p, QPointF(w - 12 - textWidth(sub, f), 46), sub, f, kPale);
    return img;
}

// The decoration of the login window.
QImage loginPicture()
{
    const int s = 64;
    QImage img = canvas(s, s);
    QPainter p(&img);
    begin(p);
    // The radius of 30 leaves two pixels on each side, enough for the half of the outline that
    // lies outside the disc. The icon is given as a lambda because no other picture uses it; its
    // box is 39 pixels wide.
    badge(p, QPointF(s / 2.0, s / 2.0), s / 2.0 - 2, [](QPainter &q, double z) {
        // a padlock
        q.setPen(strokePen(z * 0.09));
        q.setBrush(Qt::NoBrush);
        // The upper half of an ellipse, whose ends are at 0.12 + 0.22 = 0.34, where the two side
        // lines take over. Those run to 0.46, a little into the body that begins at 0.44, so no
        // gap shows.
        q.drawArc(QRectF(z * 0.30, z * 0.12, z * 0.40, z * 0.44), 0, 180 * 16);
        q.drawLine(QPointF(z * 0.30, z * 0.34), QPointF(z * 0.30, z * 0.46));
        q.drawLine(QPointF(z * 0.70, z * 0.34), QPointF(z * 0.70, z * 0.46));
        q.setPen(Qt::NoPen);
        q.setBrush(kWhite);
        q.drawRoundedRect(QRectF(z * 0.20, z * 0.44, z * 0.60, z * 0.44), z * 0.06, z * 0.06);
        q.setBrush(kBlue);
        q.drawEllipse(QPointF(z * 0.5, z * 0.62), z * 0.06, z * 0.06);
        q.drawRect(QRectF(z * 0.47, z * 0.62, z * 0.06, z * 0.14));
    });
    return img;
}

// ---------------------------------------------------------------- toolbar pictures
// Small square pictures for the main windows' toolbars: a white sign on a rounded
// square whose colour tells the group (windows and files blue, the week teal, list
// filters green, new entries orange, help grey). Each is drawn at 16 and 32 pixels.

const QColor kTeal(0x13, 0x7a, 0x7f);
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kOrange(0xd9, 0x6a, 0x10);
const QColor kGrey(0x55, 0x5f, 0x6b);
// Outside the colour groups named above: the ground of the close button and the dot that marks the
// current week in the calendar.
const QColor kRed(0xb3, 0x26, 0x1e);

// Centres the inked outline in both directions instead of relying on a baseline, so characters of
// different shapes all sit in the middle. The path is built at the origin and then moved: with s =
// 32 and an outline centred at (9, -9), the shift is (7, 25).
void signText(QPainter &p, double s, const QString &text, double size = 0.78)
{
    QFont f = font(s * size, true);
    QPainterPath path;
    path.addText(QPointF(0, 0), f, text);
    const QRectF b = path.boundingRect();
    p.fillPath(path.translated(s / 2 - b.center().x(), s / 2 - b.center().y()), kWhite);
}

// A positive direction points right, any other value left. The triangles touch and are centred as
// a group: for two at s = 32 each is 10.24 wide, and they start at 5.76 and 16.
void signArrows(QPainter &p, double s, int direction, int count)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    const double w = s * (count == 2 ? 0.32 : 0.44), h = s * 0.56;
    const double total = w * count;
    for (int i = 0; i < count; ++i) {
        const double x0 = s / 2 - total / 2 + i * w;
        QPolygonF tri;
        if (direction > 0)
            tri << QPointF(x0, s / 2 - h / 2) << QPointF(x0 + w, s / 2) << QPointF(x0, s / 2 + h / 2);
        else
            tri << QPointF(x0 + w, s / 2 - h / 2) << QPointF(x0, s / 2) << QPointF(x0 + w, s / 2 + h / 2);
        p.drawPolygon(tri);
    }
}

void signClose(QPainter &p, double s)
{
    p.setPen(strokePen(s * 0.14));
    p.drawLine(QPointF(s * 0.28, s * 0.28), QPointF(s * 0.72, s * 0.72));
    p.drawLine(QPointF(s * 0.72, s * 0.28), QPointF(s * 0.28, s * 0.72));
}

void signFolder(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    QPainterPath f;
    f.moveTo(s * 0.14, s * 0.26);
    f.lineTo(s * 0.40, s * 0.26);
    f.lineTo(s * 0.48, s * 0.34);
    f.lineTo(s * 0.86, s * 0.34);
    f.lineTo(s * 0.86, s * 0.78);
    f.lineTo(s * 0.14, s * 0.78);
    f.closeSubpath();
    p.drawPath(f);
}

void signPrinter(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRect(QRectF(s * 0.30, s * 0.16, s * 0.40, s * 0.22));              // paper in
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.38, s * 0.76, s * 0.32), s * 0.06, s * 0.06);
    p.setBrush(kWhite);
    p.drawRect(QRectF(s * 0.28, s * 0.60, s * 0.44, s * 0.26));              // paper out
    // The lines use the blue that tools() gives this picture as its ground, so they look cut out
    // of the white sheet. A different ground there calls for a matching change here. The floor
    // keeps them one pixel wide at size 16, where the share would be 0.8.
    QPen line(kBlue, std::max(1.0, s * 0.05));
    p.setPen(line);
    p.drawLine(QPointF(s * 0.34, s * 0.70), QPointF(s * 0.66, s * 0.70));
    p.drawLine(QPointF(s * 0.34, s * 0.79), QPointF(s * 0.60, s * 0.79));
}

void signGear(QPainter &p, double s)
{
    QPainterPath gear;
    const QPointF c(s / 2, s / 2);
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees go round the wheel, the even ones at the outer radius and the
    // odd ones at the inner. Each step starts at the angle where the last one ended, so the line
    // to p0 forms the flank of a tooth. The first step spans -11.25 to 11.25 degrees and must use
    // moveTo, or the outline would begin at the corner of the picture.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const double r = i % 2 == 0 ? s * 0.40 : s * 0.30;
        const QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
        const QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        if (i == 0) gear.moveTo(p0);
        else gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, s * 0.12, s * 0.12);
    p.fillPath(gear.subtracted(hole), kWhite);
}

void signSearch(QPainter &p, double s)
{
    p.setPen(strokePen(s * 0.11));
    // toolPicture's gradient brush is still set at this point and would otherwise fill the lens.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.21, s * 0.21);
    p.setPen(strokePen(s * 0.15));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.80, s * 0.80));
}

// With dot the page carries one red dot, for the current week; without it, two rows of three day
// cells, for a new schedule. The heading and cells are teal in both cases, even on the orange
// ground of the new schedule picture.
void signCalendar(QPainter &p, double s, bool dot)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.20, s * 0.68, s * 0.62), s * 0.06, s * 0.06);
    p.setBrush(kTeal);
    p.drawRect(QRectF(s * 0.16, s * 0.20, s * 0.68, s * 0.14));
    if (dot) {
        p.setBrush(kRed);
        p.drawEllipse(QPointF(s * 0.50, s * 0.58), s * 0.13, s * 0.13);
    } else {
        p.setBrush(kTeal);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(s * (0.24 + c * 0.19), s * (0.42 + r * 0.18), s * 0.12, s * 0.11));
    }
}

void signCheck(QPainter &p, double s)
{
    p.setPen(strokePen(s * 0.15));
    p.setBrush(Qt::NoBrush);
    // One path for both strokes, so the corner is a proper round join. The brush is cleared
    // because drawPath would also fill this open path, as if it were closed.
    QPainterPath path;
    path.moveTo(s * 0.22, s * 0.52);
    path.lineTo(s * 0.42, s * 0.72);
    path.lineTo(s * 0.78, s * 0.30);
    p.drawPath(path);
}

void signPerson(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(s * 0.50, s * 0.32), s * 0.16, s * 0.16);
    QPainterPath body;
    body.moveTo(s * 0.18, s * 0.86);
    body.cubicTo(s * 0.18, s * 0.50, s * 0.82, s * 0.50, s * 0.82, s * 0.86);
    body.closeSubpath();
    p.drawPath(body);
}

void signBuilding(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRect(QRectF(s * 0.22, s * 0.16, s * 0.56, s * 0.70));
    // Windows and door are painted in the ground colour that tools() pairs with this sign, to look
    // like openings. The door ends at 0.86, level with the foot of the building.
    p.setBrush(kBlue);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            p.drawRect(QRectF(s * (0.32 + c * 0.22), s * (0.24 + r * 0.17), s * 0.13, s * 0.10));
    p.drawRect(QRectF(s * 0.43, s * 0.72, s * 0.14, s * 0.14));
}

// The caller passes the line colour so that it can match the picture's ground.
void signDocument(QPainter &p, double s, const QColor &lines)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    QPainterPath page;
    page.moveTo(s * 0.22, s * 0.12);
    page.lineTo(s * 0.62, s * 0.12);
    page.lineTo(s * 0.78, s * 0.28);
    page.lineTo(s * 0.78, s * 0.88);
    page.lineTo(s * 0.22, s * 0.88);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(lines, std::max(1.0, s * 0.06)));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(s * 0.32, s * (0.42 + i * 0.14)), QPointF(s * 0.68, s * (0.42 + i * 0.14)));
}

// A small "+" in a white disc at the lower right: the sign of a new entry.
void plusBadge(QPainter &p, double s, const QColor &ground)
{
    // The disc reaches 0.78 + 0.22 = 1.00 of s, so it just touches the right and bottom edges of
    // the picture.
    const QPointF c(s * 0.78, s * 0.78);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(c, s * 0.22, s * 0.22);
    // Flat caps end the arms exactly 0.13 of s from the centre, where round ones would lengthen
    // them towards the disc's rim. At size 16 the width is raised from 1.44 to 1.5.
    p.setPen(QPen(ground, std::max(1.5, s * 0.09), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c - QPointF(s * 0.13, 0), c + QPointF(s * 0.13, 0));
    p.drawLine(c - QPointF(0, s * 0.13), c + QPointF(0, s * 0.13));
}

QImage toolPicture(int size, const QColor &ground, const Icon &sign, bool plus = false)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    begin(p);
    const double s = size;
    QLinearGradient g(0, 0, 0, s);
    // The given colour is the lower end of the gradient. The upper end is 35 percent brighter, and
    // the outline is a darker shade of the same colour, so one colour per tool is enough.
    g.setColorAt(0, ground.lighter(135));
    g.setColorAt(1, ground);
    p.setPen(QPen(ground.darker(140), std::max(1.0, s / 16)));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    p.save();
    if (plus) {
        // the sign a little smaller and up-left, to leave room for the "+"
        p.translate(s * 0.02, s * 0.02);
        // Scaling comes after the shift, so the shift itself is not shrunk. The sign's box then
        // runs from 0.02 to 0.84 of s, or 0.64 to 26.88 at size 32. The restore after the sign
        // puts the plus back at full scale.
        p.scale(0.82, 0.82);
    }
    sign(p, s);
    p.restore();
    if (plus) plusBadge(p, s, ground);
    return img;
}

// One toolbar picture. The name has no extension, because main builds two file names from it, and
// it points to a string literal, so nothing has to free it.
struct Tool {
    const char *name;
    QColor ground;
    Icon sign;
    bool plus;
};

std::vector<Tool> tools()
{
    auto text = [](const char *t, double size = 0.78) {
        // The text is turned into a QString that the returned Icon holds by value, so it stays
        // valid after this helper has returned.
        const QString str = QString::fromUtf8(t);
        return Icon([str, size](QPainter &p, double s) { signText(p, s, str, size); });
    };
    // A menu icon (drawn for a box of size s at the origin), slightly enlarged to fill the square.
    auto menuSign = [](Icon icon) {
        return Icon([icon](QPainter &p, double s) {
            p.save();
            // The box grows to 1.1 s and moves back by half of the growth, so it stays centred: at
            // s = 32 it runs from -1.6 to 33.6. The icons' own margins keep their shapes inside
            // the square.
            p.translate(-s * 0.05, -s * 0.05);
            icon(p, s * 1.1);
            p.restore();
        });
    };
    return {
        {"tool_customer_window", kBlue, menuSign(iconCustomer), false},
        {"tool_repair_window", kBlue, menuSign(iconRepair), false},
        {"tool_close", kRed, signClose, false},
        {"tool_open", kBlue, signFolder, false},
        {"tool_print", kBlue, signPrinter, false},
        {"tool_settings", kGrey, signGear, false},
        {"tool_search", kBlue, signSearch, false},
        {"tool_week_back", kTeal, [](QPainter &p, double s) { signArrows(p, s, -1, 2); }, false},
        {"tool_week_now", kTeal, [](QPainter &p, double s) { signCalendar(p, s, true); }, false},
        {"tool_week_forward", kTeal, [](QPainter &p, double s) { signArrows(p, s, 1, 2); }, false},
        {"tool_list_open", kGreen, text("続"), false},
        {"tool_list_done", kGreen, signCheck, false},
        {"tool_list_all", kGreen, text("全"), false},
        {"tool_new_schedule", kOrange, [](QPainter &p, double s) { signCalendar(p, s, false); }, true},
        {"tool_new_customer", kOrange, signPerson, true},
        {"tool_new_subject", kOrange, text("件", 0.72), true},
        {"tool_new_repair", kOrange, menuSign(iconRepair), true},
        {"tool_new_log", kOrange, [](QPainter &p, double s) { signDocument(p, s, kOrange); }, true},
        {"tool_own_company", kBlue, signBuilding, false},
        {"tool_staff", kBlue, signPerson, false},
        {"tool_destinations", kBlue, text("先"), false},
        {"tool_help", kGrey, iconHelp, false},
    };
}

// Reports a failed write and returns false, leaving it to the caller to go on or stop. The folder
// has to exist already, as it is not created here. The 9 is on Qt's scale of 0 to 100, where a low
// value means a smaller file; PNG loses no detail by it.
bool save(const QImage &img, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    // Straight alpha keeps the files small and viewer-friendly.
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG", 9)) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // Has to come before any font is registered or drawn, because Qt's font handling needs a
    // running application object.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: make_pictures <IPA Gothic ttf> <output folder>\n";
        return 2;
    }
    // Returns -1 when the file cannot be loaded. Stopping here matters, since with an unknown
    // family Qt would quietly use some other font and the pictures would come out different.
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
        QTextStream(stderr) << "cannot load font " << argv[1] << '\n';
        return 1;
    }
    gFamily = QFontDatabase::applicationFontFamilies(id).first();
    QDir out(QString::fromLocal8Bit(argv[2]));

    struct Button {
        const char *file;
        QString word;
        Icon icon;
    };
    // In the order of the menu's buttons.
    const Button buttons[] = {
        {"menu_admin.png", QStringLiteral("管理者"), iconAdmin},
        {"menu_customer.png", QStringLiteral("顧客管理"), iconCustomer},
        {"menu_repair.png", QStringLiteral("修理管理"), iconRepair},
        {"menu_convert.png", QStringLiteral("コンバート"), iconConvert},
        {"menu_compact.png", QStringLiteral("最適化"), iconCompact},
        {"menu_help.png", QStringLiteral("ヘルプ"), iconHelp},
        {"menu_version.png", QStringLiteral("バージョン"), iconVersion},
        {"menu_exit.png", QStringLiteral("終　了"), iconExit},
    };
    // Combined with &= below, which always evaluates its right side. One failed file therefore
    // does not stop the others from being written, but the program still ends with 1.
    bool ok = true;
    for (const Button &b : buttons)
        ok &= save(menuButton(b.word, b.icon), out, QString::fromLatin1(b.file));
    ok &= save(splash(), out, QStringLiteral("splash.png"));
    ok &= save(menuBanner(), out, QStringLiteral("menu_banner.png"));
    ok &= save(menuBackground(), out, QStringLiteral("menu_background.png"));
    ok &= save(appIcon(64), out, QStringLiteral("icon.png"));
    ok &= save(appIcon(32), out, QStringLiteral("icon32.png"));
    ok &= save(banner(QStringLiteral("顧客管理"), QStringLiteral("データを開く"), iconCustomer), out,
               QStringLiteral("banner_customer.png"));
    ok &= save(banner(QStringLiteral("修理管理"), QStringLiteral("データを開く"), iconRepair), out,
               QStringLiteral("banner_repair.png"));
    ok &= save(banner(QStringLiteral("最適化"), QStringLiteral("データファイルの最適化"), iconCompact),
               out, QStringLiteral("banner_compact.png"));
    ok &= save(banner(QStringLiteral("コンバート"), QStringLiteral("データコンバート"), iconConvert),
               out, QStringLiteral("banner_convert.png"));
    ok &= save(loginPicture(), out, QStringLiteral("login.png"));
    for (const Tool &t : tools()) {
        const QString name = QString::fromLatin1(t.name);
        // Both sizes are drawn from the shapes, not scaled from one another, so the minimum line
        // widths take effect at 16 pixels. The @2x ending is Qt's convention for the high-density
        // version of a picture, which QIcon finds by itself beside the plain name.
        ok &= save(toolPicture(16, t.ground, t.sign, t.plus), out, name + QStringLiteral(".png"));
        ok &= save(toolPicture(32, t.ground, t.sign, t.plus), out, name + QStringLiteral("@2x.png"));
    }
    return ok ? 0 : 1;
}
