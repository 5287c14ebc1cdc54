#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace yrl {

// Turns SIGHUP into a Qt signal on the thread that owns this object, through a self-pipe like
// TerminationSignals: a service manager's reload ("systemctl reload") then reaches the program's own
// event loop instead of ending it. Widget-free; only one should exist at a time.
class HangupSignal : public QObject
{
    Q_OBJECT
public:
    explicit HangupSignal(QObject *parent = nullptr);
    // Puts back what SIGHUP did before.
    ~HangupSignal() override;

    // Does what SIGHUP did before this object took it, for a front end that only wants the signal while
    // something must not be lost: the default action ends the program, an ignored one (nohup) nothing.
    void actAsBefore();

signals:
    void hangup();

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous = {};
};

} // namespace yrl
