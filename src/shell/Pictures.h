#pragma once
// The pictures of the main window's menus (16 x 16) and button bar (32 x 32),
// by their index in the image lists. Indices without a picture give an empty
// icon.

#include <QIcon>

namespace velmora::shell {

QIcon picture(int index, int size);

} // namespace velmora::shell
