#pragma once
// Every modal thing the program shows goes through here: message boxes, the
// standard error box, modal dialogs, file dialogs and print previews. The
// program installs the widget implementation; tests install a recorder that
// answers instead of showing, so nothing ever blocks.

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace velmora {

struct SaveFileRequest {
    QString title;          // dialog caption
    QString fileName;       // proposed name
    QString defaultSuffix;  // added when the user types none ("xls")
    QString filter;         // Qt filter text ("Excel (*.xlsx);;Excel 97-2003 (*.xls)")
    QString directory;      // initial folder
};

// Paints one page of a print preview onto the printer it is given.
using PaintPages = std::function<void(QPrinter&)>;

// The chart export dialog: the formats it offers, what it proposes and what
// the user chose.
enum class ImageFormat { Png, Jpeg, Bmp, Svg, Pdf };
struct ChartExportRequest {
    QString title;     // dialog caption
    QString fileName;  // proposed name, without extension
    QSize size;        // proposed size in pixels (the chart's own)
};
struct ChartExportChoice {
    ImageFormat format = ImageFormat::Png;
    QString fileName;  // with the format's extension
    QSize size;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A plain modal message box with an OK button.
    virtual void message(const QString& text) = 0;
    // The standard error box, showing a failure's own message.
    virtual void error(const QString& text) = 0;
    // Shows a dialog modally and returns its result (QDialog::Accepted, Rejected...).
    virtual int exec(QDialog& dialog) = 0;
    // A file save dialog; no value when the user cancels. When a name comes
    // back the dialog is off the screen and the parent's window repainted.
    virtual std::optional<QString> saveFileName(QWidget* parent, const SaveFileRequest& request) = 0;
    // A print preview of pages painted by the caller.
    virtual void printPreview(QWidget* parent, const QString& title, const PaintPages& paint) = 0;
    // The chart export dialog: format, size and file name; no value when the
    // user cancels. A service that shows no dialogs cancels.
    virtual std::optional<ChartExportChoice> chartExport(QWidget* parent, const ChartExportRequest& request);

    // The colour dialog (the colour selector's "More Colors..."), opened on
    // `initial`: the colour chosen, or no value when the user cancels.
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
};

// The service in force. Until one is installed it is the widget one.
Prompts& prompts();
// Installs a service and returns the one it replaces.
std::unique_ptr<Prompts> installPrompts(std::unique_ptr<Prompts> service);

// The real thing: QMessageBox, QDialog::exec, QFileDialog, QPrintPreviewDialog,
// QColorDialog.
class WidgetPrompts : public Prompts {
public:
    void message(const QString& text) override;
    void error(const QString& text) override;
    int exec(QDialog& dialog) override;
    std::optional<QString> saveFileName(QWidget* parent, const SaveFileRequest& request) override;
    void printPreview(QWidget* parent, const QString& title, const PaintPages& paint) override;
    std::optional<ChartExportChoice> chartExport(QWidget* parent, const ChartExportRequest& request) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
};

} // namespace velmora
