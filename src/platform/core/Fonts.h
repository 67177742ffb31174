#pragma once
// The faces the layouts name ("굴림", "MS Sans Serif", "Tahoma") are Windows
// fonts; elsewhere the nearest installed face stands in for each. The
// program, every test program and every benchmark call this once, right after
// creating the application, so they all draw with the same fonts.

namespace velmora {

void substituteWindowsFaces();

} // namespace velmora
