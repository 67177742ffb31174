#pragma once
// The prompt service for tests: records what would have been shown and
// answers from scripted handlers. Installed by the test main before every
// test; a test reaches it through recorder().

#include "platform/core/Prompts.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::test {

struct Shown {
    enum Kind { Message, Error, Dialog, SaveFile, Preview, ChartExport } kind;
    QString text;  // message text, error text, dialog object name, save title
};

class RecordingPrompts : public Prompts {
public:
    void message(const QString& text) override;
    void error(const QString& text) override;
    int exec(QDialog& dialog) override;
    std::optional<QString> saveFileName(QWidget* parent, const SaveFileRequest& request) override;
    void printPreview(QWidget* parent, const QString& title, const PaintPages& paint) override;
    std::optional<ChartExportChoice> chartExport(QWidget* parent, const ChartExportRequest& request) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;

    // Answers the next modal dialog; without a handler a dialog is rejected.
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    // Answers the next save dialogs in turn; an empty optional cancels. With
    // none left the dialog is cancelled.
    std::deque<std::optional<QString>> saveAnswers;
    // Runs while a message box would be up (the box's own event loop).
    std::function<void(const QString&)> onMessage;
    // Run while a print preview or the chart export dialog would be up.
    std::function<void(const PaintPages&)> onPreview;
    std::function<void(const ChartExportRequest&)> onChartExport;

    // Answers the next chart export dialogs in turn; an empty optional (or
    // none left) cancels.
    std::deque<std::optional<ChartExportChoice>> exportAnswers;
    std::vector<ChartExportRequest> exportRequests;
    // The colour dialog: each one shown records the colour it opened on and
    // takes the next answer (an empty optional cancels; none left cancels).
    std::deque<std::optional<QColor>> colorAnswers;
    std::vector<QColor> colorRequests;

    std::vector<Shown> shown;
    std::vector<SaveFileRequest> saveRequests;

    QStringList messages() const;  // plain message boxes, in order
    QStringList errors() const;    // standard error boxes, in order
    void clear();
};

// The recorder the test main installed for the running test.
RecordingPrompts& recorder();

} // namespace velmora::test
