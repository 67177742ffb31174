// The data search window without a server: its layout, and what it does when
// nothing is connected.

#include "support/QtPrint.h"

#include "common/DateText.h"
#include "dataview/DataView.h"
#include "dataview/DataViewLogic.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "site/Site.h"
#include "support/RecordingPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using velmora::test::recorder;

namespace {

// No server: site is never connected, so each window goes down its not-connected paths.
class DataViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder().clear();
    }
    // Destroys windows scheduled for deferred deletion while site and area still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A new window in the area, as the main window's data-view command makes it.
    TFDataView* open()
    {
        // With the area as parent, create runs the set-up, which here only reports the missing
        // connection.
        auto* w = new TFDataView(site, &area);
        w->create();
        return w;
    }

    // Nothing connected: the site as it is before any connect.
    velmora::Site site;
    QMdiArea area;
};

} // namespace

TEST_F(DataViewWindow, LayoutHoldsEveryControlInItsPlace)
{
    // Built on the stack without an area and without create, so only the layout made by the
    // constructor is checked.
    TFDataView w(site, nullptr);
    struct Place {
        const char* name;
        QRect rect;
        const char* text;
    };
    const Place places[] = {
        {"RzGroupBox1", {7, 6, 450, 83}, "검색 데이터 구분"},
        {"Label1", {7, 26, 90, 13}, "측정 지역구분:"},
        {"RzComboBox1", {100, 22, 104, 20}, ""},
        {"Label2", {9, 52, 90, 13}, "센서 타입구분:"},
        {"RzComboBox2", {100, 49, 104, 20}, ""},
        {"Label3", {215, 26, 60, 13}, "시작날짜:"},
        {"RzDateTimePicker1", {272, 22, 168, 20}, ""},
        {"Label4", {223, 52, 48, 13}, "끝날짜:"},
        {"RzDateTimePicker2", {272, 49, 168, 20}, ""},
        {"RzCheckBox1", {463, 15, 122, 15}, "Raw 데이터 보기"},
        {"Button1", {463, 40, 61, 48}, "조회"},
        {"RzButton1", {528, 40, 63, 48}, "엑셀파일로 저장"},
        {"RzGroupBox2", {596, 6, 352, 83}, "센서 정보"},
        {"RzLabel2", {11, 21, 60, 13}, "설치지역:"},
        {"RzLabel3", {73, 21, 260, 13}, ""},
        {"RzLabel7", {11, 41, 60, 13}, "측정위치:"},
        {"RzLabel8", {73, 41, 85, 13}, ""},
        {"RzLabel5", {167, 41, 63, 13}, "센서타입:"},
        {"RzLabel6", {229, 41, 119, 13}, ""},
        {"RzLabel13", {11, 62, 36, 13}, "포트:"},
        {"RzLabel14", {73, 62, 85, 13}, ""},
        {"RzLabel9", {167, 62, 51, 13}, "센서명:"},
        {"RzLabel10", {229, 62, 119, 13}, ""},
    };
    // Each control is found by object name. Geometry is relative to its parent, so the labels
    // inside a group box are placed within it.
    for (const Place& p : places) {
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), p.rect) << p.name;
        QString text;
        // Text is read by widget kind: label text, group-box title, or a button's accessible name
        // when set, else its text. Any other widget gives empty text.
        if (auto* l = qobject_cast<QLabel*>(widget))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            text = g->title();
        else if (auto* b = qobject_cast<QAbstractButton*>(widget))
            text = b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
        EXPECT_EQ(text, QString::fromUtf8(p.text)) << p.name;
    }
    EXPECT_EQ(w.windowTitle(), QStringLiteral("데이터 보기"));
    EXPECT_EQ(w.Panel1->height(), 97);
    EXPECT_TRUE(w.RzCheckBox1->font().bold());
    EXPECT_FALSE(w.RzCheckBox1->isChecked());
    EXPECT_FALSE(w.RzComboBox1->isEditable());
    EXPECT_NE(w.findChild<QObject*>(QStringLiteral("kbmMemTable1")), nullptr);
    EXPECT_NE(w.findChild<velmora::data::Query*>(QStringLiteral("Data_Qry")), nullptr);
    EXPECT_NE(w.findChild<velmora::widgets::DataGrid*>(QStringLiteral("DBAdvGrid1")), nullptr);
    // SaveDialog1 holds the save prompt's settings. The export test in DataViewSearchTest sees the
    // same title, file name and suffix in the recorded request.
    EXPECT_EQ(w.SaveDialog1.title, QStringLiteral("데이터 저장"));
    EXPECT_EQ(w.SaveDialog1.fileName, QStringLiteral("Data"));
    EXPECT_EQ(w.SaveDialog1.defaultSuffix, QStringLiteral("xls"));
    EXPECT_EQ(w.SaveDialog1.directory, QStringLiteral("."));
    EXPECT_TRUE(w.SaveDialog1.filter.contains(QStringLiteral("(*.xlsx)")));
    EXPECT_TRUE(w.SaveDialog1.filter.contains(QStringLiteral("(*.xls)")));
}

TEST_F(DataViewWindow, NotConnectedTheWindowOpensWithEmptyListsAndSearchesNothing)
{
    velmora::setLongTimeFormat(QStringLiteral("AMPM h:nn:ss"));
    TFDataView* w = open();
    // A second window in the same area is named FDataView_1 while the first keeps FDataView. Each
    // window's set-up adds one not-connected message, hence two.
    EXPECT_EQ(open()->objectName(), QStringLiteral("FDataView_1"));
    ASSERT_EQ(w->objectName(), QStringLiteral("FDataView"));
    EXPECT_EQ(recorder().messages(), QStringList(2, QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다.")));
    EXPECT_EQ(w->size(), QSize(980, 650));
    EXPECT_EQ(w->RzComboBox1->count(), 0);
    EXPECT_EQ(w->RzComboBox2->count(), 0);
    EXPECT_EQ(w->RzDateTimePicker1->date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(w->RzDateTimePicker2->date(), QDate::currentDate());
    EXPECT_EQ(velmora::longTimeFormat(), QStringLiteral("hh:nn:ss"));

    // Not logged in.
    recorder().clear();
    // DBReady starts false on a fresh Site, so the search stops with the not-logged-in message.
    w->Button1->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("로그인 되어 있지 않습니다.")});

    // Logged in, the connection closed since: nothing at all.
    recorder().clear();
    site.DBReady = true;
    // Logged in but never connected, the search does nothing and data source 3 stays disabled.
    w->Button1->click();
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(recorder().errors().isEmpty());
    EXPECT_FALSE(w->dataSource3Enabled());

    // Nothing shown: nothing to save, and no dialog.
    w->RzButton1->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("선택된 항목이 없습니다.")});
    EXPECT_TRUE(recorder().saveRequests.empty());

    // The memory table is opened by hand, so closing the window can be seen to close it.
    w->kbmMemTable1->open();
    w->close();
    EXPECT_FALSE(w->kbmMemTable1->active());
}
