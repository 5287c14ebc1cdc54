#include "hangupsignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yrl {

namespace {

int g_hangupFds[2] = {-1, -1};

void onHangup(int)
{
    const int savedErrno = errno;
    const unsigned char byte = 1;
    // Only async-signal-safe work here; the owning thread does the rest. A full pipe loses nothing:
    // the reader is behind by at least one hang-up already, and several in a row mean one reload.
    [[maybe_unused]] const ssize_t written = ::write(g_hangupFds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

HangupSignal::HangupSignal(QObject *parent)
    : QObject(parent)
{
    if (g_hangupFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_hangupFds) != 0)
        return;
    ::fcntl(g_hangupFds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_hangupFds[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_hangupFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HangupSignal::readSignal);

    struct sigaction action = {};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, &m_previous);
}

HangupSignal::~HangupSignal()
{
    ::sigaction(SIGHUP, &m_previous, nullptr);
}

void HangupSignal::actAsBefore()
{
    if (m_previous.sa_handler != SIG_DFL)
        return;
    ::signal(SIGHUP, SIG_DFL);
    ::raise(SIGHUP);
}

void HangupSignal::readSignal()
{
    // Hang-ups that came together are one request: the reload reads the newest document anyway.
    unsigned char bytes[64];
    bool any = false;
    while (::read(g_hangupFds[1], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit hangup();
}

} // namespace yrl
