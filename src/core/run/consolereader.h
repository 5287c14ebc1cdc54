#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace yrl {

// Watches the server's output on the main thread's event loop. Each notification reads at most
// kMaxChunk bytes, so a flooding server cannot starve the loop. Works on its own copy of the fd.
class ConsoleReader : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxChunk = 64 * 1024;

    explicit ConsoleReader(int fd, QObject *parent = nullptr);
    ~ConsoleReader() override;

    bool atEnd() const;

signals:
    void gotData(const QByteArray &chunk);
    void finished(); // the server closed its output

private:
    void readAvailable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_atEnd = false;
};

} // namespace yrl
