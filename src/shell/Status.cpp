#include "shell/Status.h"

#include "common/AreaLetters.h"
#include "common/SensorCode.h"
#include "platform/core/Prompts.h"
#include "platform/data/DataLayer.h"
#include "shell/StatusValue.h"
#include "site/Site.h"

#include <QFrame>
#include <QGroupBox>
#include <QLocale>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using velmora::data::Query;

namespace {

const QString cellFont = QStringLiteral("Tahoma");

QFont tahoma(int pixels, bool bold = false)
{
    QFont f(cellFont);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A column label: 65 x 16, centred, black.
QLabel* columnLabel(QWidget* box, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, box);
    l->setGeometry(x, y, 65, 16);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(tahoma(13));
    l->setStyleSheet(QStringLiteral("color: black;"));
    return l;
}

// A row label: narrow, bold.
QLabel* rowLabel(QWidget* box, const QString& text, int x, int y, int width = 15)
{
    auto* l = new QLabel(text, box);
    l->setGeometry(x, y, width, 18);
    l->setFont(tahoma(13, true));
    return l;
}

TStaticText* cell(QWidget* box, const QString& code, int x, int y)
{
    auto* c = new TStaticText(code, box);
    c->setGeometry(x, y, 65, 18);
    return c;
}

QGroupBox* groupBox(QWidget* page, const QString& name, const QString& caption, int x, int y, int w, int h)
{
    auto* g = new QGroupBox(caption, page);
    g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    g->setAlignment(Qt::AlignHCenter);
    g->setStyleSheet(QStringLiteral(
        "QGroupBox#%1 { border: 1px solid palette(mid); border-radius: 6px; margin-top: 8px;"
        " font: bold 13px Tahoma; }"
        "QGroupBox#%1::title { subcontrol-origin: margin; subcontrol-position: top center; padding: 0 4px;"
        " color: palette(highlight); }")
                         .arg(name));
    return g;
}

// The white banner label on its gradient bar at the top of a page.
void banner(QWidget* page, const QString& barName, const QString& labelName)
{
    auto* bar = new QFrame(page);
    bar->setObjectName(barName);
    bar->setGeometry(14, 12, 775, 22);
    bar->setStyleSheet(QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                      " stop:0 #1f4e8c, stop:1 #8fb3e0); }")
                           .arg(barName));
    auto* label = new QLabel(QStringLiteral("Point_A"), bar);
    label->setObjectName(labelName);
    label->setGeometry(0, 0, 775, 22);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(tahoma(13, true));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Every cell of the board stands for a sensor at position 11 ("Point_A").
QString code(const QString& area, int type, int sensor, int channel)
{
    return velmora::SensorCode::encode(area, type, 11, sensor, channel);
}

} // namespace

TStaticText::TStaticText(const QString& name, QWidget* parent) : QLabel(QStringLiteral("0"), parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(tahoma(13));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
}

TFStatus::TFStatus(velmora::Site& site, QMdiArea* area) : ChildForm(area, QStringLiteral("FStatus")), site(site)
{
    setWindowTitle(QString::fromUtf8("데이터 수집 상황"));
    setFont(QFont(QStringLiteral("MS Sans Serif")));
    buildLayout();
}

TFStatus::~TFStatus() = default;

void TFStatus::buildLayout()
{
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    setWidget(client);
    client->resize(809, 391);

    RzPageControl1 = new QTabWidget(client);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setFont(tahoma(12));
    RzPageControl1->setUsesScrollButtons(false);
    RzPageControl1->tabBar()->setExpanding(false);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RzPageControl1);

    auto page = [&](const QString& name, const QString& caption) {
        auto* p = new QWidget;
        p->setObjectName(name);
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, Qt::white);
        p->setPalette(pal);
        RzPageControl1->addTab(p, caption);
        return p;
    };
    QWidget* areaA = page(QStringLiteral("AreaA"), QString::fromUtf8("1단면A"));
    QWidget* areaB = page(QStringLiteral("AreaB"), QString::fromUtf8("1단면B"));
    QWidget* areaC = page(QStringLiteral("AreaC"), QString::fromUtf8("2단면"));
    banner(areaA, QStringLiteral("RzSeparator7"), QStringLiteral("RzLabel7"));
    banner(areaB, QStringLiteral("RzSeparator2"), QStringLiteral("RzLabel2"));
    banner(areaC, QStringLiteral("RzSeparator1"), QStringLiteral("RzLabel1"));

    // Area A: the inclinometer hole, 35 depths in four bands of ten columns.
    {
        QGroupBox* g = groupBox(areaA, QStringLiteral("AdvGroupBox1"), QString::fromUtf8("지중경사계(mm)"), 14, 41, 775, 307);
        const int xs[] = {26, 100, 175, 250, 325, 399, 474, 549, 624, 699};
        for (int band = 0; band < 4; ++band) {
            rowLabel(g, QStringLiteral("X"), 10, 46 + 66 * band);
            rowLabel(g, QStringLiteral("Y"), 10, 71 + 66 * band);
            for (int k = 0; k < 10; ++k) {
                const int nn = band * 10 + k + 1;
                if (nn > 35)
                    break;
                columnLabel(g, twoDigits((nn - 1) * 2), xs[k], 27 + 66 * band);
                cell(g, code(QStringLiteral("A"), 20, nn, 1), xs[k], 46 + 66 * band);
                cell(g, code(QStringLiteral("A"), 20, nn, 2), xs[k], 71 + 66 * band);
            }
        }
    }
    // Area B: strain gauges, load cells, groundwater levels.
    {
        QGroupBox* g = groupBox(areaB, QStringLiteral("AdvGroupBox2"), QString::fromUtf8("변형률계(σ)"), 14, 46, 647, 87);
        const int xs[] = {16, 94, 172, 250, 328, 406, 484, 563};
        for (int i = 0; i < 8; ++i) {
            columnLabel(g, QStringLiteral("B%1").arg(twoDigits(i + 1)), xs[i], 27);
            cell(g, code(QStringLiteral("B"), 3, i + 1, 1), xs[i], 46);
        }
    }
    {
        QGroupBox* g = groupBox(areaB, QStringLiteral("AdvGroupBox4"), QString::fromUtf8("하중계(t)"), 14, 139, 547, 161);
        const int xs[] = {28, 100, 172, 244, 317, 389, 461};
        const struct {
            const char* label;
            int channel;
            int y;
        } rows[] = {{"a", 1, 43}, {"b", 2, 66}, {"c", 3, 89}, {"R", 0, 124}};
        for (const auto& row : rows)
            rowLabel(g, QString::fromLatin1(row.label), 11, row.y, 14);
        for (int i = 0; i < 7; ++i) {
            columnLabel(g, QStringLiteral("B%1").arg(twoDigits(i + 1)), xs[i], 23);
            for (const auto& row : rows) {
                const bool r = row.channel == 0;
                TStaticText* c = cell(g, code(QStringLiteral("B"), 8, i + 1, row.channel), r && i == 0 ? 30 : xs[i], row.y);
                if (r) {
                    c->setAutoFillBackground(true);
                    QPalette pal = c->palette();
                    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
                    c->setPalette(pal);
                }
            }
        }
    }
    {
        QGroupBox* g = groupBox(areaB, QStringLiteral("AdvGroupBox3"), QString::fromUtf8("지하수위계(m)"), 571, 139, 90, 161);
        columnLabel(g, QStringLiteral("B01"), 13, 27);
        cell(g, code(QStringLiteral("B"), 5, 1, 1), 13, 46);
        columnLabel(g, QStringLiteral("B02"), 13, 71);
        cell(g, code(QStringLiteral("B"), 5, 2, 1), 13, 90);
    }
    // Area C: a structure tiltmeter and a crack gauge.
    {
        QGroupBox* g = groupBox(areaC, QStringLiteral("AdvGroupBox5"), QString::fromUtf8("구조물경사계(mm)"), 14, 58, 123, 107);
        columnLabel(g, QStringLiteral("C01"), 30, 23);
        rowLabel(g, QStringLiteral("X"), 10, 42);
        rowLabel(g, QStringLiteral("Y"), 10, 71);
        cell(g, code(QStringLiteral("C"), 2, 1, 1), 30, 42);
        cell(g, code(QStringLiteral("C"), 2, 1, 2), 30, 71);
    }
    {
        QGroupBox* g = groupBox(areaC, QStringLiteral("AdvGroupBox6"), QString::fromUtf8("균열계(mm)"), 153, 58, 107, 107);
        columnLabel(g, QStringLiteral("C01"), 19, 37);
        cell(g, code(QStringLiteral("C"), 14, 1, 1), 19, 56);
    }
    RzPageControl1->setCurrentIndex(0);
}

void TFStatus::FormCreate()
{
    resize(825, 430);
    LoadAreaCaptions();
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
    if (!site.DBConnection->connected())
        return;
    auto query = std::make_unique<Query>(this);
    query->setConnection(site.DBConnection);
    QStringList fields;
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
                if (!name.isEmpty() && name.front() == letter.front())
                    ShowSensorValue(name, query->asFloat(name));
            }
        } catch (...) {
            QString unread;
            for (int k = i; k < 3; ++k)
                unread += velmora::AreaLetters[std::size_t(k)];
            ClearValueCells(unread);
            throw;
        }
    }
    if (QWidget* page = RzPageControl1->currentWidget())
        page->repaint();
    query->close();
}

void TFStatus::ShowSensorValue(const QString& columnName, double value)
{
    const int type = velmora::sensorTypeOf(columnName);
    const QString text = formatSensorValue(value, type, QLocale::system().decimalPoint());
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
