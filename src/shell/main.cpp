// The program's entry: the application, Qt's own translations for the
// system's language (its standard dialogs and buttons), the main window
// (which loads the settings), the login dialog, and the message loop.

#include "platform/core/QtTranslations.h"
#include "shell/Entry.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "platform/core/Fonts.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    const velmora::QtTranslations standardDialogs;
    std::unique_ptr<TMainForm> mainWindow;
    const int code = velmora::shell::runEntry([&] {
        QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
        mainWindow = std::make_unique<TMainForm>();
        FPassword = new TFPassword(mainWindow.get());  // lives as long as the main window
        mainWindow->show();
        QApplication::exec();
    });
    mainWindow.reset();
    FPassword = nullptr;
    return code;
}
