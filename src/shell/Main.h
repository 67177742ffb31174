#pragma once
// The main window: the MDI frame of the whole client and the state every
// child window reads (connection settings, the three connections, the two
// connection flags, the limit values, the status bar and the refresh timer).

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QMdiArea;
class QTimer;
class StatusBar;
class ChartPreviewer;
class QMdiSubWindow;
class TFPassword;
class TFChartView;
class TFDataView;
class TFStatus;
class TFSumChartView;

namespace velmora::data {
class Connection;
}

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // Connection flags.
    bool DBReady = false;
    bool ServerConnected = false;

    // Connection settings.
    QString ServerAddress;
    QString UserID;
    QString LoginPassword;

    // Limit values.
    double Limit = 0.0;
    double VLimitX = 0.0;
    double VLimitY = 0.0;
    double VLimitZ = 0.0;

    // Components the child windows use.
    velmora::data::Connection* SensorIDConnection = nullptr;
    velmora::data::Connection* DBConnection = nullptr;
    velmora::data::Connection* RawDBConnection = nullptr;
    QTimer* Interval_Timer = nullptr;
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
    void SaveLimitSettings();
    void Server_ConnectClick();
    void Server_DisConnectClick();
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
    void buildLayout();
    QMdiSubWindow* openChildNamed(const QString& name) const;

    QMdiArea* mdi = nullptr;
    QPointer<TFStatus> lastStatus;  // the board opened last, while it exists
};

// Window globals: the window created last by its command (not necessarily open).
extern TMainForm* MainForm;
extern TFPassword* FPassword;
extern TFChartView* FChartView;
extern TFDataView* FDataView;
extern TFStatus* FStatus;
extern TFSumChartView* FSumChartView;
