// Shows the controls of the chart windows as the windows use them: the slide-
// out tool panels with the sensor tree (every check state) and the colour
// selector, the value and time spin edits, the limit edit and a depth spin
// edit of step 0.5. Environment:
//   VELMORA_GALLERY_DROPDOWN=1   opens the colour selector's drop-down
//   VELMORA_SHOW_SECONDS=n       quits after n seconds (default: stays)

#include "platform/core/Fonts.h"
#include "platform/widgets/CheckTree.h"
#include "platform/widgets/ColorSelector.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/ToolPanelTab.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora::widgets;

namespace {

// Builds a tree showing every state the window uses: a disabled branch without boxes, unchecked,
// partly checked and fully checked nodes, and one selected leaf.
CheckTree* sensorTree(QWidget* parent)
{
    auto* tree = new CheckTree(parent);
    auto* a = tree->addNode(nullptr, QStringLiteral("1단면A"), NoCheckBox);
    // The nested calls build area, then Point_A, then type, then the hole leaf, with no check
    // state passed.
    auto* hole = tree->addNode(tree->addNode(tree->addNode(a, "Point_A"), QStringLiteral("지중경사계")),
                               QStringLiteral("지중경사[00~68]X,Y"));
    // Walks from the leaf up through each parent to the root, so the whole 1단면A branch is
    // disabled.
    for (auto* n = hole; n; n = n->parent())
        CheckTree::setNodeEnabled(n, false);
    auto* b = tree->addNode(nullptr, QStringLiteral("1단면B"), Unchecked);
    auto* point = tree->addNode(b, "Point_A", Unchecked);
    auto* strain = tree->addNode(point, QStringLiteral("변형률계"), Unchecked);
    for (int i = 1; i <= 4; ++i)
        tree->addNode(strain, QStringLiteral("변형률_B%1").arg(i, 2, 10, QLatin1Char('0')), Unchecked);
    auto* load = tree->addNode(point, QStringLiteral("하중계"), Unchecked);
    for (int i = 1; i <= 2; ++i)
        tree->addNode(load, QStringLiteral("하중_B%1").arg(i, 2, 10, QLatin1Char('0')), Unchecked);
    auto* water = tree->addNode(point, QStringLiteral("지하수위계"), Unchecked);
    tree->addNode(water, QStringLiteral("지하수위_B01"), Unchecked);
    auto* c = tree->addNode(nullptr, QStringLiteral("2단면"), Unchecked);
    tree->addNode(tree->addNode(c, "Point_A", Unchecked), QStringLiteral("균열계"), Unchecked);
    // The window refuses check marks on nodes without a box.
    QObject::connect(tree, &CheckTree::stateChanging, [](QTreeWidgetItem* n, int, bool& allow) {
        if (CheckTree::stateIndex(n) == NoCheckBox)
            allow = false;
    });
    tree->expandAll();
    // child(1) and child(2) are 변형률_B02 and 변형률_B03, two of the four strain leaves.
    tree->toggle(strain->child(1));  // partly checked above it
    tree->toggle(strain->child(2));
    // Toggling the type node rather than a leaf shows a node checked along with its sensors.
    tree->toggle(load);              // checked with its sensors
    // Selecting a toggled leaf shows the selected and checked looks together.
    tree->setSelectedNode(strain->child(1));
    return tree;
}

// Returns a group box with an empty grid layout that callers fill through box->layout(); this is
// what makes the static_casts below hold.
QGroupBox* group(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    new QGridLayout(box);
    return box;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QWidget window;
    window.setWindowTitle(QStringLiteral("챠트 보기 - controls"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);

    // Two slide-out panels: the first holds the sensor tree and the info group, and the second
    // stays empty.
    auto* tab = new ToolPanelTab(&window);
    ToolPanel* sensors = tab->addPanel(QStringLiteral("센서정보"), 1);
    tab->addPanel(QStringLiteral("챠트 콘트롤"), 2);
    auto* sensorLayout = new QVBoxLayout(sensors);
    sensorLayout->addWidget(sensorTree(sensors));
    auto* info = group(QStringLiteral("센서정보"), sensors);
    // The cast holds because group() always installs a QGridLayout.
    auto* infoGrid = static_cast<QGridLayout*>(info->layout());
    infoGrid->addWidget(new QLabel(QStringLiteral("센서번호:")), 0, 0);
    infoGrid->addWidget(new QLabel(QStringLiteral("B0311021")), 0, 1);
    infoGrid->addWidget(new QLabel(QStringLiteral("구분색:")), 1, 0);
    auto* selector = new ColorSelector(info);
    selector->setSelectedColor(velmora::winRgb(255, 102, 0));
    infoGrid->addWidget(selector, 1, 1);
    sensorLayout->addWidget(info);
    row->addWidget(tab);

    auto* controls = new QVBoxLayout;
    auto* value = group(QStringLiteral("Value 축"), &window);
    auto* valueGrid = static_cast<QGridLayout*>(value->layout());
    valueGrid->addWidget(new QLabel("Min"), 0, 0);
    valueGrid->addWidget(new QLabel("Max"), 0, 1);
    auto* minEdit = new SpinEdit(-10000, 10000, 1, 1, value);
    auto* maxEdit = new SpinEdit(-10000, 10000, 1, 1, value);
    // Neither value is a whole number, so the edits show how they display a fraction.
    minEdit->setValue(-24.96);
    maxEdit->setValue(25);
    valueGrid->addWidget(minEdit, 1, 0);
    valueGrid->addWidget(maxEdit, 1, 1);
    controls->addWidget(value);

    auto* time = group(QStringLiteral("Time 축"), &window);
    auto* span = new SpinEdit(0, 300000, 0, 1, time);
    // The time span also gets a value with a fraction.
    span->setValue(62.7);
    static_cast<QGridLayout*>(time->layout())->addWidget(span, 0, 0);
    static_cast<QGridLayout*>(time->layout())->addWidget(new QLabel(QStringLiteral("분")), 0, 1);
    controls->addWidget(time);

    auto* limit = group(QStringLiteral("제한선 콘트롤"), &window);
    auto* limitEdit = new NumericEdit(limit);
    // A three-decimal value in the limit edit.
    limitEdit->setValue(3.456);
    static_cast<QGridLayout*>(limit->layout())->addWidget(new QLabel(QStringLiteral("±")), 0, 0);
    static_cast<QGridLayout*>(limit->layout())->addWidget(limitEdit, 0, 1);
    static_cast<QGridLayout*>(limit->layout())->addWidget(new QPushButton(QStringLiteral("적용")), 0, 2);
    controls->addWidget(limit);

    auto* depth = group(QStringLiteral("심도축"), &window);
    // Both depth edits use step 0.5. Their ranges differ at each end: the maximum runs up to 0 and
    // the minimum down to -100.
    auto* depthMax = new SpinEdit(-99, 0, 1, 0.5, depth);
    auto* depthMin = new SpinEdit(-100, -2, 1, 0.5, depth);
    // depthMax is never set here.
    depthMin->setValue(-70);
    static_cast<QGridLayout*>(depth->layout())->addWidget(new QLabel(QStringLiteral("최대값")), 0, 0);
    static_cast<QGridLayout*>(depth->layout())->addWidget(depthMax, 0, 1);
    static_cast<QGridLayout*>(depth->layout())->addWidget(new QLabel(QStringLiteral("최소값")), 1, 0);
    static_cast<QGridLayout*>(depth->layout())->addWidget(depthMin, 1, 1);
    controls->addWidget(depth);
    controls->addStretch();
    row->addLayout(controls);
    row->addStretch();

    window.resize(640, 600);
    window.show();
    // Waits 300 ms so the window is shown before the colour selector's menu opens; this relies on
    // ColorSelector being a QToolButton.
    if (qEnvironmentVariableIntValue("VELMORA_GALLERY_DROPDOWN") == 1)
        QTimer::singleShot(300, selector, &QToolButton::showMenu);
    bool ok = false;
    // ok is false when the variable is unset or not a number, and the window then stays open. A
    // value of 0 quits as soon as the event loop runs.
    const int seconds = qEnvironmentVariableIntValue("VELMORA_SHOW_SECONDS", &ok);
    if (ok)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    // Returns after the timed quit, or when the window closes as the last one.
    return QApplication::exec();
}
