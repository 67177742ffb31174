/*
 * Draws the main window's menu and button pictures in code instead of loading them from files.
 * drawerFor maps an image-list index to one drawing function, and picture() runs that function on
 * a transparent pixmap, scaling its 32-unit grid to the size asked for, once at 1x and once at 2x.
 * Related pictures reuse the helpers axes, table and database, so connect and disconnect share one
 * cylinder and data and search share one table. An index with no drawing gives an empty QIcon,
 * which callers may pass on as is.
 */
#include "shell/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmora::shell {

namespace {

// Each picture is drawn on a 32 x 32 grid and scaled to the size asked for.
using Draw = void (*)(QPainter&);

void exitPicture(QPainter& p)
{
    p.setPen(QPen(QColor(120, 20, 20), 1.5));
    p.setBrush(QColor(210, 50, 40));
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 5, 5);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void helpPicture(QPainter& p)
{
    p.setPen(QPen(QColor(20, 60, 140), 1.5));
    p.setBrush(QColor(50, 110, 210));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont f;
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
}

// Axis lines only; chartPicture paints its white backing first, so these lines lie on top of it.
void axes(QPainter& p)
{
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(5, 4), QPointF(5, 27));
    p.drawLine(QPointF(5, 27), QPointF(29, 27));
}

void chartPicture(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The backing fills just the quarter inside the axes, which is why it starts where the axes
    // begin.
    p.drawRect(QRectF(5, 4, 24, 23));
    axes(p);
    p.setPen(QPen(QColor(30, 120, 200), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{7, 22}, {12, 15}, {17, 18}, {22, 9}, {28, 12}}));
    p.setPen(QPen(QColor(220, 60, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{7, 25}, {13, 22}, {18, 24}, {23, 19}, {28, 21}}));
}

void profilePicture(QPainter& p)
{
    // A hole seen from the side: depth downwards, the bent profile beside it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 215, 170));
    p.drawRect(QRectF(3, 3, 26, 26));
    p.setPen(QPen(QColor(90, 90, 90), 1.5, Qt::DashLine));
    p.drawLine(QPointF(12, 4), QPointF(12, 28));
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The curve starts at the bottom of the dashed line at (12, 28) and bends away to (25, 4),
    // beside the straight line.
    QPainterPath path(QPointF(12, 28));
    path.cubicTo(QPointF(13, 18), QPointF(20, 14), QPointF(25, 4));
    // Without clearing the brush, the sand colour set above would fill the area that the open
    // curve encloses.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void table(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(70, 70, 70), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setBrush(QColor(70, 120, 200));
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 5));
    // Row lines begin 10 units below the top, under the 5-unit header band. For the data table
    // (top 4, bottom 28) they fall at 14, 19 and 24; 29 is not below 28, so the loop stops there.
    for (double y = r.top() + 10; y < r.bottom(); y += 5)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    p.drawLine(QPointF(r.left() + r.width() / 3, r.top()), QPointF(r.left() + r.width() / 3, r.bottom()));
}

void dataPicture(QPainter& p)
{
    table(p, QRectF(3, 4, 26, 24));
}

void searchPicture(QPainter& p)
{
    table(p, QRectF(2, 3, 22, 21));
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(QRectF(14, 14, 11, 11));
    p.setPen(QPen(QColor(40, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 24), QPointF(29, 29));
}

void database(QPainter& p)
{
    p.setPen(QPen(QColor(40, 70, 110), 1.5));
    p.setBrush(QColor(120, 160, 210));
    p.drawRect(QRectF(4, 8, 18, 17));
    p.drawEllipse(QRectF(4, 20, 18, 8));
    p.setPen(Qt::NoPen);
    // With no pen, this rect hides the upper arc of the bottom ellipse inside the body, so only
    // its lower arc shows as the cylinder's base. The 0.8 inset keeps the side outlines.
    p.drawRect(QRectF(4.8, 8, 16.4, 16));
    p.setPen(QPen(QColor(40, 70, 110), 1.5));
    p.setBrush(QColor(170, 200, 240));
    // The lid is drawn last so it covers the top edge of the body.
    p.drawEllipse(QRectF(4, 4, 18, 8));
}

void connectPicture(QPainter& p)
{
    database(p);
    p.setPen(QPen(QColor(30, 150, 50), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{18, 21}, {22, 26}, {29, 15}}));
}

void disconnectPicture(QPainter& p)
{
    database(p);
    p.setPen(QPen(QColor(200, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 17), QPointF(28, 26));
    p.drawLine(QPointF(28, 17), QPointF(19, 26));
}

Draw drawerFor(int index)
{
    switch (index) {
    case 5: return exitPicture;
    case 6: return helpPicture;
    case 12: return profilePicture;
    case 14: return dataPicture;
    case 15: return searchPicture;
    case 16: return chartPicture;
    case 18: return connectPicture;
    case 19: return disconnectPicture;
    default: return nullptr;
    }
}

} // namespace

QIcon picture(int index, int size)
{
    const Draw draw = drawerFor(index);
    if (!draw)
        return {};
    QIcon icon;
    // Two pixmaps per icon, so Qt can pick the sharper one on high-density screens. Size 16 gives
    // 16 x 16 and 32 x 32 pixmaps, drawn at scale factors 0.5 and 1.0.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        // A new QPixmap's contents are undefined, so it is cleared first; otherwise the corners
        // would hold garbage.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size * scale / 32.0, size * scale / 32.0);
        draw(p);
        // The painter must be finished before the pixmap's ratio is changed and the pixmap is
        // copied into the icon.
        p.end();
        // With the ratio set, the 2x pixmap keeps the same logical size as the 1x one.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace velmora::shell
