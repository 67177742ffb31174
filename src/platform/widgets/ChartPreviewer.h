#pragma once
// A print previewer for a chart widget: a title and the chart it shows. The
// chart is painted onto the page, scaled to fit and centred (a widget that is
// a velmora::PagePainter paints itself; any other is rendered). The chart a
// previewer shows can be changed before each preview.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class ChartPreviewer : public QObject {
    Q_OBJECT
public:
    explicit ChartPreviewer(QObject* parent = nullptr) : QObject(parent) {}

    QString title;
    void setChart(QWidget* chart) { chart_ = chart; }
    QWidget* chart() const { return chart_; }

    // Shows the print preview of the chart; nothing happens without a chart.
    void execute(QWidget* parent = nullptr);

private:
    QPointer<QWidget> chart_;
};
