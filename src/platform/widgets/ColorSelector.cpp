/*
 * Builds the colour button and its drop-down, and turns the palette table into Windows colour
 * values. The table is converted once, on first call, into a static array that both the swatch
 * buttons and their click handlers read; names come straight from the table. Every pick, whether
 * from "Automatic", a swatch or the dialog, goes through pick(), which stores and paints the
 * colour before emitting colorPicked(), so a handler already sees the new selectedColor(). The
 * button's own icon is redrawn from `selected` each time that is set.
 */
#include "platform/widgets/ColorSelector.h"

#include "platform/core/Prompts.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace velmora::widgets {

namespace {

// One palette cell: its three channels as 0..255 values and the name shown as the swatch's
// tooltip.
struct PaletteEntry {
    int red, green, blue;
    const char* name;
};

// The familiar 40-colour office palette, row by row.
constexpr PaletteEntry officePalette[40] = {
    {0x00, 0x00, 0x00, "Black"},      {0x99, 0x33, 0x00, "Brown"},        {0x33, 0x33, 0x00, "Olive Green"},
    {0x00, 0x33, 0x00, "Dark Green"}, {0x00, 0x33, 0x66, "Dark Teal"},    {0x00, 0x00, 0x80, "Dark Blue"},
    {0x33, 0x33, 0x99, "Indigo"},     {0x33, 0x33, 0x33, "Gray-80%"},     {0x80, 0x00, 0x00, "Dark Red"},
    {0xFF, 0x66, 0x00, "Orange"},     {0x80, 0x80, 0x00, "Dark Yellow"},  {0x00, 0x80, 0x00, "Green"},
    {0x00, 0x80, 0x80, "Teal"},       {0x00, 0x00, 0xFF, "Blue"},         {0x66, 0x66, 0x99, "Blue-Gray"},
    {0x80, 0x80, 0x80, "Gray-50%"},   {0xFF, 0x00, 0x00, "Red"},          {0xFF, 0x99, 0x00, "Light Orange"},
    {0x99, 0xCC, 0x00, "Lime"},       {0x33, 0x99, 0x66, "Sea Green"},    {0x33, 0xCC, 0xCC, "Aqua"},
    {0x33, 0x66, 0xFF, "Light Blue"}, {0x80, 0x00, 0x80, "Violet"},       {0x96, 0x96, 0x96, "Gray-40%"},
    {0xFF, 0x00, 0xFF, "Pink"},       {0xFF, 0xCC, 0x00, "Gold"},         {0xFF, 0xFF, 0x00, "Yellow"},
    {0x00, 0xFF, 0x00, "Bright Green"}, {0x00, 0xFF, 0xFF, "Turquoise"},  {0x00, 0xCC, 0xFF, "Sky Blue"},
    {0x99, 0x33, 0x66, "Plum"},       {0xC0, 0xC0, 0xC0, "Gray-25%"},     {0xFF, 0x99, 0xCC, "Rose"},
    {0xFF, 0xCC, 0x99, "Tan"},        {0xFF, 0xFF, 0x99, "Light Yellow"}, {0xCC, 0xFF, 0xCC, "Light Green"},
    {0xCC, 0xFF, 0xFF, "Light Turquoise"}, {0x99, 0xCC, 0xFF, "Pale Blue"}, {0xCC, 0x99, 0xFF, "Lavender"},
    {0xFF, 0xFF, 0xFF, "White"},
};

// Swatch i goes to row i / 8 and column i % 8: index 19 lands in row 2, column 3.
constexpr int paletteColumns = 8;

// A square of the colour with a grey outline, over a transparent background; the rectangle is
// shrunk by one pixel on the right and bottom so the outline's far edges fall inside the pixmap.
QIcon swatch(const QColor& color, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(color);
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

const std::array<WinColor, 40>& ColorSelector::paletteColors()
{
    // A function-local static: the lambda runs once, on the first call, and later calls return the
    // same array.
    static const std::array<WinColor, 40> colors = [] {
        std::array<WinColor, 40> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = winRgb(officePalette[i].red, officePalette[i].green, officePalette[i].blue);
        return out;
    }();
    return colors;
}

QString ColorSelector::paletteColorName(int index)
{
    // Indices outside 0..39 give an empty string rather than reading past the table.
    return index >= 0 && index < 40 ? QString::fromLatin1(officePalette[index].name) : QString();
}

// The menu is a child of the button, so Qt frees it with the button; InstantPopup opens it on any
// click of the button.
ColorSelector::ColorSelector(QWidget* parent) : QToolButton(parent), menu(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(40, 14));
    setMenu(menu);

    // The icon is painted from the automatic colour held at construction; setAutomaticColor()
    // repaints it.
    automaticAction = menu->addAction(swatch(toQColor(automatic), QSize(14, 14)), QStringLiteral("Automatic"));
    connect(automaticAction, &QAction::triggered, this, [this] { pick(automatic); });

    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    for (int i = 0; i < 40; ++i) {
        auto* button = new QToolButton(grid);
        button->setObjectName(QStringLiteral("swatch%1").arg(i));
        button->setAutoRaise(true);
        button->setIconSize(QSize(14, 14));
        button->setIcon(swatch(toQColor(paletteColors()[std::size_t(i)]), QSize(14, 14)));
        button->setToolTip(paletteColorName(i));
        layout->addWidget(button, i / paletteColumns, i % paletteColumns);
        // The menu is closed by hand because a click on a widget inside a QWidgetAction does not
        // close it the way a triggered plain action does.
        connect(button, &QToolButton::clicked, this, [this, i] {
            menu->close();
            pick(paletteColors()[std::size_t(i)]);
        });
    }
    auto* gridAction = new QWidgetAction(menu);
    gridAction->setDefaultWidget(grid);
    menu->addAction(gridAction);

    menu->addSeparator();
    QAction* moreAction = menu->addAction(QStringLiteral("More Colors..."));
    connect(moreAction, &QAction::triggered, this, &ColorSelector::pickFromDialog);

    showSelected();
}

void ColorSelector::setSelectedColor(WinColor color)
{
    selected = color;
    showSelected();
}

void ColorSelector::setAutomaticColor(WinColor color)
{
    automatic = color;
    automaticAction->setIcon(swatch(toQColor(automatic), QSize(14, 14)));
}

void ColorSelector::pick(WinColor color)
{
    setSelectedColor(color);
    emit colorPicked(color);
}

void ColorSelector::pickFromDialog()
{
    // The dialog starts at the selected colour; a cancel gives no value, so nothing is picked and
    // no signal is raised.
    if (const std::optional<QColor> chosen = prompts().chooseColor(this, toQColor(selected)))
        pick(toWinColor(*chosen));
}

void ColorSelector::showSelected()
{
    // Painted at the button's icon size (40 by 14), so the selected colour shows as a wide bar,
    // unlike the 14 by 14 menu swatches.
    setIcon(swatch(toQColor(selected), iconSize()));
}

} // namespace velmora::widgets
