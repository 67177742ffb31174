#pragma once
// The main window's status bar: a row of fixed-width panels, each either a
// text panel or a progress panel (a bar with its percentage). A progress
// panel keeps a text written to it but does not display it. Panels wider than
// the window are cut at its right edge instead of widening the window.

#include <QStatusBar>
#include <QString>
#include <vector>

class QLabel;
class QProgressBar;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    enum class PanelKind { Text, Progress };
    struct PanelSpec {
        int width;
        PanelKind kind;
    };

    StatusBar(const std::vector<PanelSpec>& panels, QWidget* parent = nullptr);

    int panelCount() const { return int(panels_.size()); }
    int panelWidth(int index) const;
    PanelKind panelKind(int index) const;
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

    // The progress bar of a progress panel, null for a text panel.
    QProgressBar* progress(int index) const;
    QWidget* panelWidget(int index) const;

private:
    struct Panel {
        PanelSpec shape;
        QString text;
        QLabel* label = nullptr;
        QProgressBar* bar = nullptr;
    };
    const Panel& at(int index) const;
    std::vector<Panel> panels_;
};
