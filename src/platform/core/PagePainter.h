#pragma once
// A widget that paints itself as a printed page better than a screen grab
// (a chart drawing its lines and texts at the printer's resolution). The
// print previewer asks a widget for this before falling back to rendering it.

class QPaintDevice;

namespace velmora {

class PagePainter {
public:
    virtual ~PagePainter() = default;
    // Paints the widget's content onto the device (a printer's page), scaled
    // to fit and centred, keeping its proportions.
    virtual void paintPage(QPaintDevice& device) = 0;
};

} // namespace velmora
