#pragma once
// What the chart window's end-to-end tests share: the generated sample
// installation served once per test program, edited copies served on demand,
// a site connected through the real driver, and a settings ini file and
// registry of each test's own.

#include "support/QtPrint.h"

#include "chartview/ChartView.h"
#include "chartview/ChartViewLogic.h"
#include "common/IniFile.h"
#include "platform/chart/Chart.h"
#include "platform/data/Query.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CheckTree.h"
#include "site/Site.h"
#include "support/PrivateSettings.h"
#include "support/RecordingPrompts.h"
#include "support/SampleServer.h"
#include "support/SiteConnect.h"

#include <QCoreApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace chartview_test {

inline QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// An edited copy of the sample installation with its own server.
struct EditedInstallation {
    explicit EditedInstallation(const std::function<void(velmora::test::SampleData&)>& edit)
    {
        edit(data);
        server = std::make_unique<velmora::test::SampleServer>(data.dir());
    }
    velmora::test::SampleData data;
    std::unique_ptr<velmora::test::SampleServer> server;
};

class ChartViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sample = new velmora::test::SampleServer; }
    static void TearDownTestSuite()
    {
        delete sample;
        sample = nullptr;
    }

    void SetUp() override
    {
        velmora::test::recorder().clear();
        ASSERT_TRUE(settings.isValid());
        site.Limit = 2.0;
    }

    void TearDown() override
    {
        for (TFChartView* w : windows)
            delete w;
        windows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString iniPath() const { return settings.filePath(QStringLiteral("VelmoraClient.INI")); }

    // The chart range as the ini file holds it: the texts of VMax, VMin and
    // MTime (empty where missing).
    static QStringList savedChartRange()
    {
        velmora::IniFile ini;
        QStringList texts;
        for (const char* key : {"VMax", "VMin", "MTime"})
            texts << ini.readString(QStringLiteral("ChartRange"), QString::fromLatin1(key), {});
        return texts;
    }

    void connect(velmora::Site& s, const velmora::test::SampleServer& server)
    {
        velmora::test::connectSite(s, server.serverText(), server.user(), server.password());
    }
    void connect() { connect(site, *sample); }

    // A new window, set up as the main window's chart command does it. The
    // test deletes it at its end (as the program's end does, without the
    // close step) unless it was closed.
    TFChartView* open(velmora::Site& s)
    {
        auto* w = new TFChartView(s, nullptr);
        w->create();
        windows.push_back(w);
        return w;
    }
    TFChartView* open() { return open(site); }

    // Closes a window as the user does; the window frees itself.
    void close(TFChartView* w)
    {
        std::erase(windows, w);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QStringList indexCodes(const TFChartView* w)
    {
        QStringList codes;
        for (int r = 0; r < w->kbmMemTable1->rowCount(); ++r)
            codes << w->kbmMemTable1->sensorCode(r);
        return codes;
    }

    static velmora::widgets::CheckTree::Node* node(const TFChartView* w, int index)
    {
        return w->RzCheckTree1->node(index);
    }

    // The series of a channel's column, through the index row of its code.
    static velmora::chart::TimeSeries* seriesOf(const TFChartView* w, const QString& code)
    {
        const int row = w->kbmMemTable1->locateCode(code);
        const auto area = velmora::chartview::areaIndexOfCode(code);
        if (row < 0 || !area || !w->kbmMemTable1->seriesIndex(row))
            return nullptr;
        return w->SeriesByArea[std::size_t(*area)][std::size_t(*w->kbmMemTable1->seriesIndex(row))];
    }

    static velmora::data::Query* areaQuery(const TFChartView* w, const char* letter)
    {
        return w->findChild<velmora::data::Query*>(QStringLiteral("Area_%1_Qry").arg(QLatin1String(letter)));
    }

    static inline velmora::test::SampleServer* sample = nullptr;
    velmora::test::PrivateSettings settings;  // the registry and ini file of one test
    velmora::Site site;
    std::vector<TFChartView*> windows;
};

// A suite whose tests share one edited installation, made by Edit.
template <void (*Edit)(velmora::test::SampleData&)>
class EditedSuite : public ChartViewTest {
protected:
    static void SetUpTestSuite()
    {
        ChartViewTest::SetUpTestSuite();
        edited = new EditedInstallation(Edit);
    }
    static void TearDownTestSuite()
    {
        delete edited;
        edited = nullptr;
        ChartViewTest::TearDownTestSuite();
    }
    static inline EditedInstallation* edited = nullptr;
};

} // namespace chartview_test
