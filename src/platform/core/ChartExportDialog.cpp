// The chart export dialog of the prompt service: a format (PNG, JPEG, BMP,
// SVG, PDF) and a size, then the file name in a save dialog.

#include "platform/core/Prompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QSpinBox>

namespace velmora {

namespace {
// One offered format: its enum value, the name shown in the list and the filter, and the file
// suffix.
struct FormatInfo {
    ImageFormat format;
    const char* name;
    const char* suffix;
};
// The list order is the combo box order, and the chosen row is read back by currentIndex, so the
// two must stay in step.
constexpr FormatInfo formats[] = {
    {ImageFormat::Png, "PNG", "png"}, {ImageFormat::Jpeg, "JPEG", "jpg"}, {ImageFormat::Bmp, "BMP", "bmp"},
    {ImageFormat::Svg, "SVG", "svg"}, {ImageFormat::Pdf, "PDF", "pdf"},
};
} // namespace

// Without a widget front end, no dialog is shown and the export counts as cancelled.
std::optional<ChartExportChoice> Prompts::chartExport(QWidget*, const ChartExportRequest&)
{
    return std::nullopt;
}

std::optional<ChartExportChoice> WidgetPrompts::chartExport(QWidget* parent, const ChartExportRequest& request)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ChartExportDialog"));
    dialog.setWindowTitle(request.title);
    auto* format = new QComboBox(&dialog);
    for (const FormatInfo& f : formats)
        format->addItem(QString::fromLatin1(f.name));
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    // Both sizes are kept to 16–20000 pixels, so a requested size outside that range is clamped by
    // the spin box.
    width->setRange(16, 20000);
    height->setRange(16, 20000);
    width->setValue(request.size.width());
    height->setValue(request.size.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("형식"), format);
    form->addRow(QStringLiteral("너비"), width);
    form->addRow(QStringLiteral("높이"), height);
    form->addRow(buttons);
    // Cancelling here ends the export before the save dialog is shown.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;

    const FormatInfo& chosen = formats[format->currentIndex()];
    const QString suffix = QString::fromLatin1(chosen.suffix);
    SaveFileRequest save;
    save.title = request.title;
    // The chosen suffix is appended to the suggested name: "chart" with JPEG gives "chart.jpg" and
    // the filter "JPEG (*.jpg)".
    save.fileName = request.fileName + QLatin1Char('.') + suffix;
    save.defaultSuffix = suffix;
    save.filter = QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(chosen.name), suffix);
    const std::optional<QString> name = saveFileName(parent, save);
    if (!name)
        return std::nullopt;
    // The spin boxes are children of the dialog still on the stack, so their values can be read
    // after exec returns.
    return ChartExportChoice{chosen.format, *name, QSize(width->value(), height->value())};
}

} // namespace velmora
