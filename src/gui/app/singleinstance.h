#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One program per user and settings folder: a second start hands its documents to the first one
// over a local socket that only the same user can open, then leaves.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);

    // The socket name for this user and settings folder.
    static QString socketName();
    // True when a running program took the paths (an empty list just brings it to the front).
    static bool handOver(const QStringList &paths, int timeoutMs = 3000);
    // Starts answering later starts; false when the socket cannot be set up (the program still runs).
    bool listen();

signals:
    void openRequested(const QString &path);
    void activationRequested();

private:
    void readConnection();
    QLocalServer *m_server = nullptr;
};
