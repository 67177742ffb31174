/*
 * Registers fallback lists for three Windows face names, so a missing face is replaced by the
 * first installed one listed. The Korean faces are added to the Latin lists too, so Hangul still
 * finds glyphs.
 */
#include "platform/core/Fonts.h"

#include <QFont>
#include <QStringList>

namespace velmora {

void substituteWindowsFaces()
{
    const QStringList korean = {QStringLiteral("Gulim"), QStringLiteral("NanumGothic"),
                                QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum")};
    QFont::insertSubstitutions(QStringLiteral("굴림"), korean);
    const QStringList latin = {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                               QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), latin + korean);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), QStringList{QStringLiteral("DejaVu Sans")} + korean);
}

} // namespace velmora
