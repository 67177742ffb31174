#pragma once
// Controls placed as a window's layout places them: a new child of its
// panel, named, at its position and size, with its caption where it has one.

#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace velmora::widgets {

// A control already made (one whose constructor takes more than its
// parent), named and set at its position and size.
template <class T>
T* placed(T* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

template <class T>
T* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    return placed(new T(parent), name, left, top, width, height);
}

// A button, radio button or check box with its caption.
template <class T>
T* placeCaptioned(QWidget* parent, const char* name, int left, int top, int width, int height, const QString& text)
{
    auto* w = place<T>(parent, name, left, top, width, height);
    w->setText(text);
    return w;
}

inline QGroupBox* placeGroup(QWidget* parent, const char* name, int left, int top, int width, int height,
                             const QString& title)
{
    auto* g = place<QGroupBox>(parent, name, left, top, width, height);
    g->setTitle(title);
    return g;
}

inline QLabel* placeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                          const QString& text = {})
{
    return placeCaptioned<QLabel>(parent, name, left, top, width, height, text);
}

// A label as wide and high as its text.
inline QLabel* placeLabel(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

// The client area of a child window: a plain widget named `name`, set in the
// face the windows' layouts are drawn in ("굴림" at 12 pixels), which its
// controls take from it.
inline QWidget* clientArea(const char* name)
{
    auto* client = new QWidget;
    client->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    client->setFont(font);
    return client;
}

} // namespace velmora::widgets
