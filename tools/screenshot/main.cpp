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
//   VELMORA_SHOW_PROMPT=save|message|export
//                             after a second shows the real save dialog, a
//                             message box or the chart export dialog
//   VELMORA_ACT_AFTER=n       with VELMORA_CONNECT: after n seconds opens a
//                             status board with the real message boxes (for
//                             a picture of a server stopped meanwhile)
//   VELMORA_SHOW_SECONDS=n    how long to stay (default 5)
//
// Qt's own translations are loaded for the system's locale, as the program
// does: run under LANG=ko_KR.UTF-8 to see the standard dialogs in Korean.

#include "platform/core/Fonts.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/core/QtTranslations.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "site/Site.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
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
    const velmora::QtTranslations standardDialogs;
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
    const QString prompt = qEnvironmentVariable("VELMORA_SHOW_PROMPT");
    if (!prompt.isEmpty()) {
        QTimer::singleShot(1000, &window, [&window, prompt] {
            velmora::WidgetPrompts real;
            if (prompt == QLatin1String("save"))
                real.saveFileName(&window, {QStringLiteral("다른 이름으로 저장"), QStringLiteral("지중경사계.xlsx"),
                                            QStringLiteral("xlsx"),
                                            QStringLiteral("Excel (*.xlsx);;Excel 97-2003 (*.xls)"), QDir::tempPath()});
            else if (prompt == QLatin1String("message"))
                real.message(QStringLiteral("데이터 베이스에 연결되어 있지 않습니다."));
            else if (prompt == QLatin1String("export"))
                real.chartExport(&window, {QStringLiteral("그림으로 저장"), QStringLiteral("chart"), QSize(1000, 620)});
        });
    }
    if (const int after = qEnvironmentVariableIntValue("VELMORA_ACT_AFTER")) {
        QTimer::singleShot(after * 1000, &window, [&window] {
            velmora::installPrompts(std::make_unique<velmora::WidgetPrompts>());
            velmora::runGuarded([&window] { window.Status_ViewClick(); });
        });
    }
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VELMORA_SHOW_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 5) * 1000, &app, &QCoreApplication::quit);
    const int code = QApplication::exec();
    velmora::installPrompts(nullptr);
    return code;
}
