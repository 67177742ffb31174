/*
 * Stands in for the program's prompt service under test. Every prompt except the colour dialog is
 * logged to shown in call order, and the colour dialog is logged only to colorRequests. Save,
 * export and colour requests are also kept in their own vectors. Each answer is taken from the
 * front of the matching queue, one entry per prompt, so a test fills the queues and hooks before
 * the code under test runs and reads the logs afterwards. clear() drops every log, answer and
 * hook.
 */
#include "support/RecordingPrompts.h"

#include <QDialog>
#include <QPrinter>

namespace velmora::test {

namespace {

// The next scripted answer of a dialog: an empty optional, or none left,
// cancels it.
template <class T>
std::optional<T> nextAnswer(std::deque<std::optional<T>>& answers)
{
    if (answers.empty())
        return std::nullopt;
    // The cancel flag is read before the move because the moved-from front is popped right after;
    // on cancel a T() placeholder fills answer.
    const bool cancelled = !answers.front().has_value();
    T answer = cancelled ? T() : std::move(*answers.front());
    answers.pop_front();
    if (cancelled)
        return std::nullopt;
    return answer;
}

} // namespace

void RecordingPrompts::message(const QString& text)
{
    shown.push_back({Shown::Message, text});
    // The hook runs after the record is pushed, so it already sees this message in shown.
    if (onMessage)
        onMessage(text);
}

void RecordingPrompts::error(const QString& text)
{
    shown.push_back({Shown::Error, text});
}

int RecordingPrompts::exec(QDialog& dialog)
{
    shown.push_back({Shown::Dialog, dialog.objectName()});
    if (dialogHandlers.empty())
        return QDialog::Rejected;
    // The handler is moved out and popped before it runs, so a handler that opens another dialog
    // gets the next handler rather than itself.
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}

std::optional<QString> RecordingPrompts::saveFileName(QWidget*, const SaveFileRequest& request)
{
    shown.push_back({Shown::SaveFile, request.title});
    saveRequests.push_back(request);
    return nextAnswer(saveAnswers);
}

void RecordingPrompts::printPreview(QWidget*, const QString& title, const PaintPages& paint)
{
    shown.push_back({Shown::Preview, title});
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    if (onPreview)
        onPreview(paint);  // tests that want the pages paint them themselves
}

std::optional<ChartExportChoice> RecordingPrompts::chartExport(QWidget*, const ChartExportRequest& request)
{
    shown.push_back({Shown::ChartExport, request.title});
    exportRequests.push_back(request);
    if (onChartExport)
        onChartExport(request);
    return nextAnswer(exportAnswers);
}

std::optional<QColor> RecordingPrompts::chooseColor(QWidget*, const QColor& initial)
{
    colorRequests.push_back(initial);
    return nextAnswer(colorAnswers);
}

QStringList RecordingPrompts::messages() const
{
    QStringList out;
    for (const auto& s : shown)
        if (s.kind == Shown::Message)
            out << s.text;
    return out;
}

QStringList RecordingPrompts::errors() const
{
    QStringList out;
    for (const auto& s : shown)
        if (s.kind == Shown::Error)
            out << s.text;
    return out;
}

void RecordingPrompts::clear()
{
    shown.clear();
    saveRequests.clear();
    dialogHandlers.clear();
    saveAnswers.clear();
    exportAnswers.clear();
    exportRequests.clear();
    colorAnswers.clear();
    colorRequests.clear();
    onMessage = nullptr;
    onPreview = nullptr;
    onChartExport = nullptr;
}

} // namespace velmora::test
