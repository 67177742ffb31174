#pragma once
// The colour selector of the sensor panel: a button showing the selected
// colour, whose drop-down offers "Automatic", a palette of 40 colours and
// "More Colors..." (the colour dialog, through the prompt service).
//
// Colours are Windows colour values (velmora::WinColor, 0x00BBGGRR), as the
// windows keep them. setSelectedColor() from code raises nothing; a user's
// pick sets the selected colour and then emits colorPicked(). "Automatic"
// picks automaticColor() (black unless set); a cancelled colour dialog picks
// nothing.

#include "platform/core/WinColor.h"

#include <QToolButton>

#include <array>

class QAction;
class QMenu;

namespace velmora::widgets {

class ColorSelector : public QToolButton {
    Q_OBJECT
public:
    explicit ColorSelector(QWidget* parent = nullptr);

    velmora::WinColor selectedColor() const { return selected; }
    void setSelectedColor(velmora::WinColor color);

    velmora::WinColor automaticColor() const { return automatic; }
    void setAutomaticColor(velmora::WinColor color);

    // The palette, row by row (5 rows of 8), with the colours' names.
    static const std::array<velmora::WinColor, 40>& paletteColors();
    static QString paletteColorName(int index);

    // The drop-down, for keyboard users and tests: its actions are
    // "Automatic", the palette (a widget of 40 swatch buttons named
    // "swatch0" to "swatch39") and "More Colors...".
    QMenu* dropDown() const { return menu; }

signals:
    void colorPicked(velmora::WinColor color);

private:
    void pick(velmora::WinColor color);
    void pickFromDialog();
    void showSelected();

    QMenu* menu = nullptr;
    QAction* automaticAction = nullptr;
    velmora::WinColor selected = velmora::winInactiveCaption;
    velmora::WinColor automatic = velmora::winBlack;
};

} // namespace velmora::widgets
