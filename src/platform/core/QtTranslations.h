#pragma once
// Qt's own translations of its standard dialogs and buttons (file dialogs,
// message boxes, "Save", "Cancel", "OK") for a locale, so that they speak
// the system's language as the rest of the program does.
//
// - Looks for "qt_<language>" (the catalogue that brings in qtbase and the
//   other modules' words) in Qt's translations folder, then for
//   "qtbase_<language>"; installs the first one found on the application.
// - Nothing is found for a locale without a catalogue: the dialogs stay as
//   Qt writes them (English), and loaded() is false. English's own
//   catalogue changes nothing.
// - The translations hold as long as the object lives; the program keeps one
//   from start-up to its end, made for QLocale::system().

#include <QLocale>
#include <QTranslator>

namespace velmora {

class QtTranslations {
public:
    explicit QtTranslations(const QLocale& locale = QLocale::system());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    bool loaded() const { return installed; }

private:
    QTranslator translator;
    bool installed = false;
};

} // namespace velmora
