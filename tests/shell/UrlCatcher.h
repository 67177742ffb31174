#pragma once
// Takes the place of the desktop's handler for file addresses, so that a
// test sees what would have been opened and nothing is launched.

#include <QObject>
#include <QUrl>
#include <QList>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};
