#pragma once
// The prompt service of benchmarks: nothing waits for a user. Messages and
// errors are printed to standard output (except the ones a benchmark expects
// and lists in `quiet`), save dialogs take their file names from a queue, and
// every other dialog is cancelled.

#include "platform/core/Prompts.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <optional>

namespace velmora::test {

class PrintingPrompts : public velmora::Prompts {
public:
    // The next save dialogs' answers in turn; with none left one is cancelled.
    std::deque<QString> saveAnswers;
    // Messages not printed (a save's confirmation, shown on every run).
    QStringList quiet;

    void message(const QString& text) override
    {
        if (!quiet.contains(text))
            std::printf("message: %s\n", qPrintable(text));
    }
    void error(const QString& text) override { std::printf("error: %s\n", qPrintable(text)); }
    int exec(QDialog&) override { return QDialog::Rejected; }
    std::optional<QString> saveFileName(QWidget*, const velmora::SaveFileRequest&) override
    {
        if (saveAnswers.empty())
            return std::nullopt;
        const QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    void printPreview(QWidget*, const QString&, const velmora::PaintPages&) override {}
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
};

} // namespace velmora::test
