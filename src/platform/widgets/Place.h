#pragma once
// Controls placed as a window's layout places them: a new child of its
// panel, named, at its position and size.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace velmora::widgets {

template <class T>
T* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

inline QLabel* placeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                          const QString& text = {})
{
    auto* l = place<QLabel>(parent, name, left, top, width, height);
    l->setText(text);
    return l;
}

} // namespace velmora::widgets
