#pragma once
// "A" to "Z": entry i is the (i+1)-th capital letter. Entries 0 to 2 name the
// three monitoring areas, whose readings lie in the tables "Area_" + letter.

#include <QString>
#include <array>

namespace velmora {

inline const std::array<QString, 26> AreaLetters = [] {
    std::array<QString, 26> letters;
    for (int i = 0; i < 26; ++i)
        letters[i] = QString(QChar(u'A' + i));
    return letters;
}();

} // namespace velmora
