#pragma once
// The grid's find dialog: a text sought in the cells' shown texts, in one
// column or all, towards the last row or the first, with or without case
// and whole-cell matching. "다음 찾기" moves the grid's active cell to the next
// hit and leaves the dialog up; a search without a hit says so.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora::widgets {

class DataGrid;
struct FindRequest;

class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on the grid's last request; the column list holds "모든 열" and
    // the column titles in their places on screen.
    explicit GridFindDialog(DataGrid& grid);

    // What the controls ask for now.
    FindRequest request() const;
    // Searches once as "다음 찾기" does.
    void findNext();

    QLineEdit* TextEdit;
    QComboBox* ColumnBox;
    QCheckBox* CaseBox;
    QCheckBox* WholeBox;
    QRadioButton* UpButton;
    QRadioButton* DownButton;
    QPushButton* FindButton;
    QPushButton* CloseButton;

private:
    DataGrid& grid;
};

} // namespace velmora::widgets
