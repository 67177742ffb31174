#pragma once
// The frame of every child window of the main window: an MDI child in the MDI
// area it is given, that frees itself when closed, named after its layout by
// the naming rule (FStatus, then FStatus_1, FStatus_2 while the plain name is
// taken by an open window of that area), opened cascaded from the area's
// corner, and whose creation handler runs guarded after the constructor, so
// that a failure shows the error box and leaves the window open with its
// set-up cut short.
//
// A window of the client is a subclass in a folder (and CMake library) of its
// own, in this shape:
//
//   class TFChartView : public ChildForm {
//   public:
//       TFChartView(velmora::Site& site, QMdiArea* area);  // builds the layout only
//   protected:
//       void FormCreate() override;   // the set-up; create() runs it guarded
//       void FormClose() override;    // the close step (not run at program exit)
//   private:
//       velmora::Site& site;          // what the windows share (src/site/Site.h)
//   };
//
// and the main window opens it with
//
//   auto* window = new TFChartView(*site, mdiArea);
//   window->create();
//   FChartView = window;  // a QPointer: null again once the window is freed

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>

class QCloseEvent;
class QMdiArea;

class ChildForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Builds the frame inside `area` (none: a free-standing window, as tests
    // use), named from layoutName by the naming rule.
    ChildForm(QMdiArea* area, const QString& layoutName);

    // Shows the window restored at its place in the cascade and runs its
    // creation handler, then its showing handler (each guarded: a failed
    // creation handler still lets the showing handler run). A window that the area shows maximized (as
    // it does while the active child is maximized) is restored first, so
    // that the handler sizes a normal window, which stays at that size.
    void create();

    // The name a new window of this layout gets among the area's open children.
    static QString uniqueChildName(const QMdiArea* area, const QString& layoutName);

    // True once the window has been closed; it is freed soon after, and its
    // name is free again at once.
    bool isClosed() const { return closed_; }

protected:
    virtual void FormCreate() {}
    // The window has become visible: once, right after its creation handler.
    virtual void FormShow() {}
    // The close step; the window is freed after it.
    virtual void FormClose() {}
    void closeEvent(QCloseEvent* event) override;

private:
    // Puts a new window at its place in the cascade of open windows
    // (cascadePlace), inside the area's workspace.
    void placeCascaded();

    QPointer<QMdiArea> area_;
    bool closed_ = false;
};

// Where a new child window goes among `others` open ones: cascaded from the
// top-left corner of the workspace, one step (a caption and a little) lower
// and further right than the one before, starting again at the corner after
// eight. A window that fits the workspace but would reach past its right or
// bottom edge at its step goes to the corner instead, wholly inside; one
// larger than the workspace keeps its step.
QPoint cascadePlace(int step, int others, QSize window, QSize workspace);

// The open child windows of an MDI area, in the area's order; closed ones
// that are waiting to be freed are left out.
QList<QMdiSubWindow*> openChildWindows(const QMdiArea& area);
