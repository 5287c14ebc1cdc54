#pragma once

#include <QObject>

class QSocketNotifier;

namespace yrl {

// Turns SIGTERM and SIGINT into a Qt signal on the thread that owns this object (a self-pipe written
// by the handler), so a service manager or Ctrl-C stops the program through its normal quit path.
// Widget-free, so a run without a window can use it; only one should exist at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts the default actions back.
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace yrl
