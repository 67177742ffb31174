#pragma once
// The alarm limit band of the chart windows: a band from -L to +L on a value
// axis, its start edge at +L and its end edge at -L, shown beside an edit of
// display format "0.##" that holds L.
//
// When the user has dragged an edge, the band itself does not say which one
// moved. The rule: round the start edge to hundredths (toward zero, after
// adding half a hundredth); if that still equals the edit's value, the start
// edge stayed where it was and the end edge was dragged; otherwise the start
// edge was dragged. The new L is the absolute value of the dragged edge,
// unrounded. So a start edge moved by less than half a hundredth counts as
// the end edge (and the band snaps back), and an edge dragged past zero gives
// the positive L of the same size.

namespace velmora {

// The start edge rounded as the rule compares it: |trunc((start + 0.005) x 100)| / 100.
double bandStartRounded(double start);

// L after a drag of one of the band's edges (see above). editValue is the
// value the limit edit gives back (at most two decimals).
double limitAfterDrag(double start, double end, double editValue);

// The band from -limit to +limit: its start edge at +limit, its end edge at
// -limit. Band is any type with setStart(double) and setEnd(double) (the
// chart layer's band; the rules know no chart).
template <class Band>
void setLimitBand(Band& band, double limit)
{
    band.setStart(limit);
    band.setEnd(-limit);
}

// After the user dragged an edge of `band`: L as the rule gives it, shown in
// `edit` (any type with value() and setValue(double)), and the band set back
// from -L to +L as the edit shows L (two decimals at most). Returns L,
// unrounded, as the limit to keep.
template <class Band, class Edit>
double takeDraggedLimit(Band& band, Edit& edit)
{
    const double limit = limitAfterDrag(band.start(), band.end(), edit.value());
    edit.setValue(limit);
    setLimitBand(band, edit.value());
    return limit;
}

} // namespace velmora
