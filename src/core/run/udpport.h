#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

namespace yrl {

// A process with a UDP socket bound to a port of this host.
struct UdpPortHolder {
    qint64 pid = 0;
    QString name; // its command name (/proc/PID/comm)
};

class UdpPort
{
    Q_DECLARE_TR_FUNCTIONS(UdpPort)

public:
    // Whether a server could take UDP `port` on every address now: a socket bound to the wildcard
    // address and the port, then closed again. Only "address in use" counts as taken.
    static bool isFree(int port);
    // The processes whose sockets hold UDP `port` (on IPv4 or IPv6, any address), as far as `procRoot`
    // (/proc) lets this user see them: the sockets of /proc/net/udp and udp6, then the processes with
    // such a socket among their descriptors. Empty when none can be seen.
    static QList<UdpPortHolder> holders(int port, const QString &procRoot = QStringLiteral("/proc"));
    // Why a server cannot be launched on `port`: the port is taken, by the process named if it can be
    // seen. Empty while the port is free.
    static QString launchProblem(int port);
};

} // namespace yrl
