#pragma once
// The main window: the MDI frame of the whole client. It owns the site (the
// connections, their settings, flags and limits every window shares:
// src/site/Site.h), keeps the refresh timer, carries the menus, the
// button bar and the status bar, and opens the child windows, handing each
// the site and its MDI area.

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class StatusBar;
class ChartPreviewer;
class TFPassword;
class TFChartView;
class TFDataView;
class TFStatus;
class TFSumChartView;
struct LoginEntry;

namespace velmora {
class Site;
}

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // What the windows share; created with the main window, lives as long.
    velmora::Site* const site;

    // Components.
    QTimer* Interval_Timer = nullptr;
    QAction* Chart_View = nullptr;
    QAction* Data_View = nullptr;
    QAction* SumChart_View = nullptr;
    StatusBar* AdvOfficeStatusBar1 = nullptr;
    ChartPreviewer* ChartPreviewer1 = nullptr;

    QMdiArea* mdiArea() const { return mdi; }

    // The open child windows, in the MDI area's order; closed ones that are
    // waiting to be freed are left out.
    QList<QMdiSubWindow*> openChildren() const;
    // The status board a refresh tick refreshes, or null when a tick does nothing.
    TFStatus* statusBoardForTick() const;
    // The help file: the program's file name with the extension ".chm".
    static QString helpFileName();

    // Settings and connection.
    void FormCreate();
    void Server_ConnectClick();
    void Server_DisConnectClick();
    // The site's connect and disconnect, with what they ran into shown.
    void ConnectServer();
    void DisconnectServer();

    // Commands.
    void Chart_ViewExecute();
    void Data_ViewExecute();
    void Status_ViewClick();
    void SumChart_ViewExecute();
    void Interval_TimerTimer();
    void SpTBX_CloseClick();
    void SpTBX_SHelpClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void FormClose();

private:
    // Construction (MainLayout.cpp).
    void buildLayout();
    void buildFrame();
    void buildActions();
    void buildMenus();
    void buildButtonBar();
    // Wires an item to a handler, guarded like every handler.
    QAction* runs(QAction* a, void (TMainForm::*handler)());

    // What "로그인" of the login dialog confirmed: the settings and the
    // refresh period.
    void applyLogin(const LoginEntry& entry);
    QMdiSubWindow* openChildNamed(const QString& name) const;

    QMdiArea* mdi = nullptr;
};

// The main window, for the program's entry.
extern TMainForm* MainForm;
// The login dialog, created once by the entry.
extern QPointer<TFPassword> FPassword;
// The window each command created last, while it exists (null once freed).
extern QPointer<TFChartView> FChartView;
extern QPointer<TFDataView> FDataView;
extern QPointer<TFStatus> FStatus;
extern QPointer<TFSumChartView> FSumChartView;
