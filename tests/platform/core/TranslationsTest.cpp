// The standard dialogs in the system's language: Qt's own translations for
// the locale, loaded at start-up, make the buttons and the file dialog's
// words Korean under a Korean locale; our chart export dialog's words are
// Korean like the rest of the program.

#include "platform/core/Prompts.h"
#include "platform/core/QtTranslations.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Counts a text as Korean when any character falls in the precomposed Hangul syllable block U+AC00
// to U+D7A3. This proves a text was translated without pinning its exact words.
bool hasHangul(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    return false;
}

} // namespace

TEST(QtTranslations, StandardDialogsSpeakKoreanUnderAKoreanLocale)
{
    // Fails at once if the translations did not load, since every check below would then see
    // English.
    velmora::QtTranslations korean(QLocale(QLocale::Korean, QLocale::SouthKorea));
    ASSERT_TRUE(korean.loaded());

    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("m"), QMessageBox::Ok);
    EXPECT_TRUE(hasHangul(box.button(QMessageBox::Ok)->text())) << box.button(QMessageBox::Ok)->text().toStdString();

    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    for (auto which : {QDialogButtonBox::Save, QDialogButtonBox::Cancel})
        EXPECT_TRUE(hasHangul(buttons.button(which)->text())) << buttons.button(which)->text().toStdString();

    // The save dialog as the prompt service shows it: Qt's own widgets.
    QFileDialog save(nullptr, QString::fromUtf8("다른 이름으로 저장"));
    // Qt's own dialog is needed so that its child widgets, with the object names looked up below,
    // exist.
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = save.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(hasHangul(label->text())) << name << ": " << label->text().toStdString();
    }
    auto* saveButtons = save.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(saveButtons, nullptr);
    for (QAbstractButton* b : saveButtons->buttons())
        EXPECT_TRUE(hasHangul(b->text())) << b->text().toStdString();
}

// The translations are dropped when the QtTranslations object is destroyed at the end of the inner
// block, so a button made afterwards is English again.
TEST(QtTranslations, WithoutThemTheButtonsStayEnglish)
{
    {
        velmora::QtTranslations korean(QLocale(QLocale::Korean, QLocale::SouthKorea));
    }
    QDialogButtonBox buttons(QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Save"));
}

// The chart export dialog: its own words Korean, its buttons Qt's.
TEST(QtTranslations, ChartExportDialogSpeaksKorean)
{
    velmora::QtTranslations korean(QLocale(QLocale::Korean, QLocale::SouthKorea));
    QStringList labels;
    QStringList buttonTexts;
    // Runs once chartExport's modal dialog is spinning its own event loop. It gathers the form
    // labels in row order and the button texts, then rejects the dialog so that chartExport
    // returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Without an active modal dialog nothing is gathered, and the comparisons below fail.
        if (!dialog)
            return;
        auto* form = dialog->findChild<QFormLayout*>();
        for (int row = 0; form && row < form->rowCount(); ++row)
            if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
                if (auto* label = qobject_cast<QLabel*>(item->widget()))
                    labels << label->text();
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
            buttonTexts << b->text();
        dialog->reject();
    });
    velmora::WidgetPrompts prompts;
    const auto choice = prompts.chartExport(nullptr, {QString::fromUtf8("그림으로 저장"), QStringLiteral("chart"), QSize(800, 600)});
    // Rejecting the dialog gives an empty choice.
    EXPECT_FALSE(choice);
    // Three form labels are expected in row order, and the two buttons come from Qt's translated
    // button box.
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("형식"), QString::fromUtf8("너비"), QString::fromUtf8("높이")}));
    ASSERT_EQ(buttonTexts.size(), 2);
    for (const QString& text : buttonTexts)
        EXPECT_TRUE(hasHangul(text)) << text.toStdString();
}
