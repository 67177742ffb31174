/*
 * Loads the first Qt catalogue found for the locale and installs it on the application; the
 * destructor removes it only when installing succeeded.
 */
#include "platform/core/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velmora {

QtTranslations::QtTranslations(const QLocale& locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qt", "qtbase"}) {
        if (translator.load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            // Returns at the first successful load, so qtbase is tried only when qt is not found.
            installed = QCoreApplication::installTranslator(&translator);
            return;
        }
    }
}

QtTranslations::~QtTranslations()
{
    if (installed)
        QCoreApplication::removeTranslator(&translator);
}

} // namespace velmora
