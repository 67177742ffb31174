// Opens the main window with one data search window, searches the last seven
// days of an area against a running sample server, enters a sensor column and
// saves a picture of the main window (for looking at the result under Xvfb).
//
//   datasearch_shot --address 127.0.0.1 --out shot.png [--type All] [--column 3]

#include "dataview/DataView.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "shell/Main.h"
#include "site/Site.h"
#include "support/PrivateSettings.h"
#include "support/SiteConnect.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QMdiArea>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QCommandLineParser p;
    p.addOption({"address", "the server as typed at log-in (host or host,port)", "address", "127.0.0.1"});
    p.addOption({"out", "picture file", "file", "datasearch.png"});
    p.addOption({"type", "sensor type", "type", "All"});
    p.addOption({"column", "grid column to enter", "column", "3"});
    p.process(app);

    const velmora::test::PrivateSettings settings;
    TMainForm main;
    velmora::test::connectSite(*main.site, p.value("address"));
    main.resize(1200, 760);
    main.show();

    auto* w = new TFDataView(*main.site, main.mdiArea());
    w->create();
    w->RzComboBox2->setCurrentIndex(qMax(0, w->RzComboBox2->findText(p.value("type"))));
    w->Button1->click();
    w->DBAdvGrid1->setCurrentGridColumn(p.value("column").toInt());
    for (int i = 0; i < 20; ++i) {
        app.processEvents();
        QThread::msleep(20);
    }
    const QPixmap shot = main.grab();
    const bool saved = shot.save(p.value("out"));
    std::printf("%s %dx%d\n", saved ? "saved" : "not saved", shot.width(), shot.height());
    return saved ? 0 : 1;
}
