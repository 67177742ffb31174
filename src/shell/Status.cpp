// The status board's handlers: the area captions, the refresh of every value
// cell from the newest readings, and the cells' reset. Its construction is in
// StatusLayout.cpp.

#include "shell/Status.h"

#include "common/AreaLetters.h"
#include "common/SensorCode.h"
#include "platform/core/Prompts.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "shell/StatusLogic.h"
#include "site/Site.h"

#include <QLocale>
#include <QTabWidget>

#include <memory>
#include <vector>

using velmora::data::Query;

void TFStatus::FormCreate()
{
    resize(825, 430);
    LoadAreaCaptions();
    // Without a server connection the board shows a message and closes during its own creation,
    // never querying.
    if (site.ServerConnected) {
        RefreshStatus();
    } else {
        velmora::prompts().message(QString::fromUtf8("데이터 베이스에 연결되어 있지 않습니다."));
        close();
    }
}

void TFStatus::FormClose()
{
    // The frame frees itself once closed.
}

void TFStatus::LoadAreaCaptions()
{
    const std::vector<velmora::AreaName> areas = site.areaNames();
    // Bounded by both the row count and the tab count. For example, five area rows and three tabs
    // try only the first three rows. A page whose widget isn't named "Area"+id keeps its caption.
    for (std::size_t i = 0; i < areas.size() && int(i) < RzPageControl1->count(); ++i) {
        if (auto* page = findChild<QWidget*>(QStringLiteral("Area") + areas[i].id)) {
            const int index = RzPageControl1->indexOf(page);
            if (index >= 0)
                RzPageControl1->setTabText(index, areas[i].name);
        }
    }
}

void TFStatus::RefreshStatus()
{
    // Returns before the cells are reset, so a refresh while disconnected leaves the old values
    // showing.
    if (!site.DBConnection->connected())
        return;
    auto query = std::make_unique<Query>(this);
    query->setConnection(site.DBConnection);
    QStringList fields;
    // Reset first, so a channel with no column in its area's table shows 0.00.
    ResetValueCells();
    for (int i = 0; i < 3; ++i) {
        const QString& letter = velmora::AreaLetters[std::size_t(i)];
        fields.clear();
        try {
            // Only the newest row travels: reading the whole history to show
            // its last row would grow with every reading stored. An empty
            // table still gives its columns.
            query->requery(QStringLiteral("Select top 1 * from Area_") + letter +
                           QString::fromUtf8(" ORDER BY 날짜 DESC;"));
            query->open();
            fields = query->fieldNames();
            query->last();
            for (const QString& name : fields) {
                // Only columns whose name starts with the area's letter are read as channel
                // values; any other column is skipped.
                if (!name.isEmpty() && name.front() == letter.front())
                    ShowSensorValue(name, query->asFloat(name));
            }
        } catch (...) {
            // The letters of the failing area and of every area after it. With areas A, B and C, a
            // failure on B clears the B and C cells and keeps A's new values, then the error is
            // rethrown.
            QString unread;
            for (int k = i; k < 3; ++k)
                unread += velmora::AreaLetters[std::size_t(k)];
            ClearValueCells(unread);
            throw;
        }
    }
    if (QWidget* page = RzPageControl1->currentWidget())
        page->repaint();
    // The query is closed only on success; the unique_ptr frees it on either path.
    query->close();
}

void TFStatus::ShowSensorValue(const QString& columnName, double value)
{
    const int type = velmora::sensorTypeOf(columnName);
    const QString text = formatSensorValue(value, type, QLocale::system().decimalPoint());
    // The first value cell with the column's name gets the text; any other label of that name is
    // left alone. If no cell matches, the reading is dropped.
    for (auto* c : findChildren<QLabel*>(columnName)) {
        if (qstrcmp(c->metaObject()->className(), "TStaticText") == 0) {
            c->setText(text);
            return;
        }
    }
}

void TFStatus::ClearValueCells(const QString& letters)
{
    for (QWidget* w : findChildren<QWidget*>()) {
        // The empty-name check must come before front(), which is undefined on an empty string.
        if (qstrcmp(w->metaObject()->className(), "TStaticText") == 0 && !w->objectName().isEmpty()
            && letters.contains(w->objectName().front()))
            static_cast<QLabel*>(w)->clear();
    }
}

void TFStatus::ResetValueCells()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qstrcmp(w->metaObject()->className(), "TStaticText") == 0)
            static_cast<QLabel*>(w)->setText(QStringLiteral("0.00"));
    }
}
