// The grid's find dialog: its controls, and "다음 찾기" asking the grid.

#include "platform/widgets/GridFindDialog.h"

#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/widgets/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::widgets {

GridFindDialog::GridFindDialog(DataGrid& grid) : QDialog(&grid), grid(grid)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("찾기"));
    // Every control starts from the grid's last request, so a reopened dialog shows what was
    // sought before.
    const FindRequest& last = grid.lastFind;

    TextEdit = new QLineEdit(last.text);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->selectAll();
    ColumnBox = new QComboBox;
    ColumnBox->setObjectName(QStringLiteral("ColumnBox"));
    ColumnBox->addItem(QStringLiteral("모든 열"));
    // Entry k of the list is grid column k, i.e. field place k-1; entry 0 stands for all columns.
    for (int column = 1; column < grid.colCount(); ++column)
        ColumnBox->addItem(grid.columnFieldName(column));
    // The saved place maps to entry column+1; a place the list no longer has falls back to all
    // columns. Example: column 4 with three field columns gives a count of 4, and 5 < 4 fails, so
    // entry 0.
    ColumnBox->setCurrentIndex(last.column >= 0 && last.column + 1 < ColumnBox->count() ? last.column + 1 : 0);
    CaseBox = new QCheckBox(QStringLiteral("대/소문자 구분"));
    CaseBox->setObjectName(QStringLiteral("CaseBox"));
    CaseBox->setChecked(last.matchCase);
    WholeBox = new QCheckBox(QStringLiteral("셀 내용 전체 일치"));
    WholeBox->setObjectName(QStringLiteral("WholeBox"));
    WholeBox->setChecked(last.wholeCell);
    UpButton = new QRadioButton(QStringLiteral("위로"));
    UpButton->setObjectName(QStringLiteral("UpButton"));
    DownButton = new QRadioButton(QStringLiteral("아래로"));
    DownButton->setObjectName(QStringLiteral("DownButton"));
    (last.forward ? DownButton : UpButton)->setChecked(true);
    FindButton = new QPushButton(QStringLiteral("다음 찾기"));
    FindButton->setObjectName(QStringLiteral("FindButton"));
    // As the default button, Enter in the text field runs a search.
    FindButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("닫기"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("찾을 내용:")), 0, 0);
    fields->addWidget(TextEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("찾는 위치:")), 1, 0);
    fields->addWidget(ColumnBox, 1, 1);
    auto* direction = new QGroupBox(QStringLiteral("방향"));
    auto* directionRow = new QHBoxLayout(direction);
    directionRow->addWidget(UpButton);
    directionRow->addWidget(DownButton);
    auto* options = new QVBoxLayout;
    options->addWidget(CaseBox);
    options->addWidget(WholeBox);
    auto* lower = new QHBoxLayout;
    lower->addLayout(options, 1);
    lower->addWidget(direction);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(lower);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindButton);
    buttons->addWidget(CloseButton);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // An empty text cannot be searched, so the button follows the text field from the start and on
    // every change.
    auto enable = [this] { FindButton->setEnabled(!TextEdit->text().isEmpty()); };
    enable();
    connect(TextEdit, &QLineEdit::textChanged, this, enable);
    connect(FindButton, &QPushButton::clicked, this, guarded([this](bool) { findNext(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

FindRequest GridFindDialog::request() const
{
    FindRequest r;
    r.text = TextEdit->text();
    r.matchCase = CaseBox->isChecked();
    r.wholeCell = WholeBox->isChecked();
    r.forward = DownButton->isChecked();
    // Undoes the list's offset: entry 0 gives -1 (all columns), entry 3 gives place 2.
    r.column = ColumnBox->currentIndex() - 1;
    return r;
}

void GridFindDialog::findNext()
{
    const FindRequest r = request();
    // findNext() may be called without the button, so the empty text is checked here as well.
    if (r.text.isEmpty())
        return;
    // On a hit the grid moves its active cell and the dialog stays open; on a miss the active cell
    // stays and only the message shows.
    if (!grid.findNext(r))
        prompts().message(QStringLiteral("'%1'을(를) 찾을 수 없습니다.").arg(r.text));
}

} // namespace velmora::widgets
