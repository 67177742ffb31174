// The program's entry: the application, the main window (which loads the
// settings), the login dialog, and the message loop. Anything that escapes
// them is shown here before the program ends.

#include "platform/core/Error.h"
#include "platform/core/Prompts.h"
#include "shell/Main.h"
#include "shell/Password.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<TMainForm> mainWindow;
    try {
        QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
        mainWindow = std::make_unique<TMainForm>();
        FPassword = new TFPassword(mainWindow.get());
        mainWindow->show();
        QApplication::exec();
    } catch (const velmora::Error& e) {
        velmora::prompts().message(QStringLiteral("Error Catch1"));
        velmora::prompts().error(e.message());
    } catch (...) {
        velmora::prompts().message(QStringLiteral("Error Catch2"));
        velmora::prompts().error(QString());
    }
    mainWindow.reset();
    FPassword = nullptr;
    return 0;
}
