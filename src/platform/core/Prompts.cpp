/*
 * Holds the program's one Prompts service and implements the widget version over Qt's standard
 * dialogs. prompts() hands out whatever service current() holds, which starts as a WidgetPrompts
 * made on first use; installPrompts swaps it and returns the old one to the caller. Message boxes
 * are parented to the application's active window, the other dialogs to the widget the caller
 * passes.
 */
#include "platform/core/Prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace velmora {

namespace {
// Created on the first call, so prompts() works before anything is installed.
std::unique_ptr<Prompts>& current()
{
    static std::unique_ptr<Prompts> service = std::make_unique<WidgetPrompts>();
    return service;
}

QWidget* activeParent()
{
    return QApplication::activeWindow();
}
} // namespace

Prompts& prompts()
{
    return *current();
}

std::unique_ptr<Prompts> installPrompts(std::unique_ptr<Prompts> service)
{
    // A null argument puts a fresh widget service back, so current() never stays empty and
    // prompts() never dereferences null.
    auto previous = std::move(current());
    current() = service ? std::move(service) : std::make_unique<WidgetPrompts>();
    return previous;
}

void WidgetPrompts::message(const QString& text)
{
    QMessageBox::information(activeParent(), QApplication::applicationName(), text);
}

void WidgetPrompts::error(const QString& text)
{
    QMessageBox::critical(activeParent(), QApplication::applicationName(), text);
}

int WidgetPrompts::exec(QDialog& dialog)
{
    return dialog.exec();
}

std::optional<QString> WidgetPrompts::saveFileName(QWidget* parent, const SaveFileRequest& request)
{
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    // An accepted dialog with no selected file counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // A save follows, often a long one: the dialog leaves the screen and the
    // window beneath is painted now, not when the save is over.
    dialog.hide();
    if (parent)
        parent->window()->repaint();
    return dialog.selectedFiles().constFirst();
}

void WidgetPrompts::printPreview(QWidget* parent, const QString& title, const PaintPages& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // Capturing paint by reference holds because exec blocks until the preview closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&paint](QPrinter* p) { paint(*p); });
    preview.exec();
}

std::optional<QColor> WidgetPrompts::chooseColor(QWidget* parent, const QColor& initial)
{
    QColorDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

} // namespace velmora
