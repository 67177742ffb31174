#pragma once
// A displacement window on a site of its own, with the settings (registry
// and ini file) in a fresh folder, and the steps a user takes in it.

#include "support/QtPrint.h"

#include "HoleInstallation.h"

#include "common/DateText.h"
#include "common/IniFile.h"
#include "platform/chart/Chart.h"
#include "platform/chart/ChartModel.h"
#include "platform/data/Query.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/DataGrid.h"
#include "site/Site.h"
#include "sumchart/SumChart.h"
#include "support/PrivateSettings.h"
#include "support/RecordingPrompts.h"
#include "support/SampleServer.h"
#include "support/SiteConnect.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace velmora::test {

class SumChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmora::test::recorder().clear();
        // As after an earlier window of this run; the first opening of a run
        // is a case of its own.
        velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
        site.VLimitX = 5.0;
        site.VLimitY = 5.0;
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Serves the installation (as changed so far) and connects the site.
    void connect()
    {
        velmora::test::connectSite(site, hole.serve().serverText());
    }

    TFSumChartView* open()
    {
        auto* w = new TFSumChartView(site, &area);
        w->create();
        return w;
    }

    // A shown window with a period loaded: by default the four reading times
    // of the start and end day.
    TFSumChartView* openAndLoad(const char* start = HoleInstallation::StartDay, const char* end = HoleInstallation::EndDay,
                                int rows = 4)
    {
        area.resize(1300, 950);
        area.show();
        connect();
        TFSumChartView* w = open();
        load(w, start, end);
        EXPECT_EQ(w->kbmMemTable1->rowCount(), rows);
        velmora::test::recorder().clear();
        return w;
    }

    // The rows whose profile of this direction is drawn.
    static std::vector<int> drawn(const std::vector<velmora::chart::ProfileSeries*>& profiles)
    {
        std::vector<int> rows;
        for (std::size_t r = 0; r < profiles.size(); ++r)
            if (profiles[r]->active())
                rows.push_back(int(r));
        return rows;
    }

    // The base date as stored in the ini file (null when the key is missing).
    static QString storedBaseDate()
    {
        velmora::IniFile ini;
        if (!ini.valueExists(QStringLiteral("BaseDATE"), QStringLiteral("DATE0")))
            return QString();
        return ini.readString(QStringLiteral("BaseDATE"), QStringLiteral("DATE0"), QString());
    }
    static void storeBaseDate(const QString& text)
    {
        velmora::IniFile().writeString(QStringLiteral("BaseDATE"), QStringLiteral("DATE0"), text);
    }

    // Picks an entry of the base-date list as the user does.
    static void pickBaseDate(TFSumChartView* w, const QString& text)
    {
        const int at = w->ComboBox1->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        w->ComboBox1->setCurrentIndex(at);
        emit w->ComboBox1->activated(at);
    }

    // Chooses the period and presses "데이터 보기".
    static void load(TFSumChartView* w, const char* start, const char* end)
    {
        w->DateTimePicker1->setDate(QDate::fromString(QString::fromLatin1(start), Qt::ISODate));
        w->DateTimePicker2->setDate(QDate::fromString(QString::fromLatin1(end), Qt::ISODate));
        w->Button6->click();
    }

    // The texts of one column of the result grid.
    static QStringList gridColumn(TFSumChartView* w, int field)
    {
        QStringList out;
        auto* m = w->DBGridEh2->resultModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->cellText(r, field);
        return out;
    }

    HoleInstallation hole;
    velmora::test::PrivateSettings settings;  // the registry and ini file of one test, and its files
    // What the main window would share with the window, and its MDI area
    // (which takes the windows with it, before the site goes).
    velmora::Site site;
    QMdiArea area;
};

} // namespace velmora::test
