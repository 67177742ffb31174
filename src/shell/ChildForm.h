#pragma once
// The frame every child window of the main window shares: an MDI child that
// frees itself when closed, named after its layout with the naming rule
// (FStatus, then FStatus_1, FStatus_2 while the plain name is taken), whose
// creation handler runs guarded after the constructor so that a failure shows
// the error box and leaves the window open with its set-up cut short.

#include <QMdiSubWindow>

class QCloseEvent;

class ChildForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Builds the frame inside the main window's MDI area, named from layoutName.
    explicit ChildForm(const QString& layoutName);

    // Shows the window and runs its creation handler (guarded).
    void create();

    // The name a new window of this layout gets among the open children.
    static QString uniqueChildName(const QString& layoutName);

    // True once the window has been closed; it is freed soon after, and its
    // name is free again at once.
    bool isClosed() const { return closed_; }

protected:
    virtual void FormCreate() {}
    // Puts a new window at its place in the cascade of open windows.
    void placeCascaded();
    // The close step; the window is freed after it.
    virtual void FormClose() {}
    void closeEvent(QCloseEvent* event) override;

private:
    bool closed_ = false;
};
