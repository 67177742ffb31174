// Shows the client's main window as the program starts it, for a few seconds,
// so that a screenshot can be taken. Environment:
//   VELMORA_SHOW_LOGIN=1      also shows the login dialog, filled as the
//                             connect command fills it, without blocking
//   VELMORA_SHOW_CHILDREN=1   opens a chart, a data search and the
//                             displacement window; =2 also maximizes the last;
//                             =3 opens a chart window, maximizes it, then
//                             opens a data search and a status board
//   VELMORA_CONNECT=address   connects to the server there with the stored
//                             login and opens a status board, as a confirmed
//                             login dialog does
//   VELMORA_SHOW_SECONDS=n    how long to stay (default 5)

#include "platform/core/Fonts.h"
#include "platform/core/Prompts.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "site/Site.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

// Nothing may block the pictures: messages go to the log, dialogs are shown
// without waiting and answered with Cancel.
class LoggingPrompts : public velmora::Prompts {
public:
    void message(const QString& text) override { qWarning("message: %s", qUtf8Printable(text)); }
    void error(const QString& text) override { qWarning("error: %s", qUtf8Printable(text)); }
    int exec(QDialog& dialog) override
    {
        dialog.show();
        return QDialog::Rejected;
    }
    std::optional<QString> saveFileName(QWidget*, const velmora::SaveFileRequest&) override { return {}; }
    void printPreview(QWidget*, const QString&, const velmora::PaintPages&) override {}
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    velmora::installPrompts(std::make_unique<LoggingPrompts>());
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    TMainForm window;
    FPassword = new TFPassword(&window);
    window.show();
    const QString address = qEnvironmentVariable("VELMORA_CONNECT");
    if (!address.isEmpty()) {
        window.site->ServerAddress = address;
        window.ConnectServer();
        if (window.site->ServerConnected)
            window.Status_ViewClick();
    }
    if (qEnvironmentVariableIntValue("VELMORA_SHOW_CHILDREN") == 3) {
        window.Chart_ViewExecute();
        window.mdiArea()->activeSubWindow()->showMaximized();
        window.Data_ViewExecute();
        window.Status_ViewClick();
    } else if (const int children = qEnvironmentVariableIntValue("VELMORA_SHOW_CHILDREN")) {
        window.Chart_ViewExecute();
        window.Data_ViewExecute();
        window.SumChart_ViewExecute();
        if (children == 2)
            window.mdiArea()->activeSubWindow()->showMaximized();
    }
    if (qEnvironmentVariableIntValue("VELMORA_SHOW_LOGIN") == 1) {
        FPassword->showSettings(window.site->ServerAddress, window.site->UserID, window.site->LoginPassword);
        FPassword->show();
    }
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VELMORA_SHOW_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 5) * 1000, &app, &QCoreApplication::quit);
    const int code = QApplication::exec();
    velmora::installPrompts(nullptr);
    return code;
}
