// The widget prompt service as the user meets it.

#include "platform/core/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// A long save follows the file dialog: when the name comes back the dialog is
// off the screen and the window beneath painted afresh, so that the screen
// does not keep the dialog's picture while the work runs.
TEST(WidgetPrompts, TheSaveDialogIsGoneAndTheWindowRepaintedWhenTheNameComesBack)
{
    QTemporaryDir dir;
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter;
    window.installEventFilter(&counter);

    int paintsAtAccept = -1;
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        sawDialog = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("data.xlsx"));
        paintsAtAccept = counter.paints;
        QTest::keyClick(name, Qt::Key_Return);
    });
    velmora::WidgetPrompts prompts;
    const std::optional<QString> fileName = prompts.saveFileName(
        &window, velmora::SaveFileRequest{QStringLiteral("저장"), QString(), QStringLiteral("xlsx"),
                                          QStringLiteral("Excel (*.xlsx)"), dir.path()});
    // Checked before any further event is handled, as the save would start.
    ASSERT_TRUE(fileName.has_value());
    EXPECT_EQ(*fileName, dir.filePath(QStringLiteral("data.xlsx")));
    ASSERT_TRUE(sawDialog);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w != &window && w->isVisible()) << w->metaObject()->className();
    EXPECT_GT(counter.paints, paintsAtAccept);
}
