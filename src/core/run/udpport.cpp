/*
 * Tells whether a UDP port can be bound and, if not, which processes hold it. launchProblem() ties
 * the steps together: it probes with isFree(), and only a taken port leads to the slower search in
 * holders(). That search matches socket inodes from the kernel's tables against the descriptor
 * links of each process. Nothing is reserved or cached, so an answer can be out of date as soon as
 * it is returned.
 */
#include "udpport.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yrl {

namespace {

// The inodes of the UDP sockets bound to `port` in one table of /proc/net: each row has its local
// address as "HEXADDRESS:HEXPORT" in the second column and the socket's inode in the tenth.
void collectSocketInodes(const QString &table, int port, QSet<QByteArray> &inodes)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.readLine(); // the column titles
    while (!file.atEnd()) {
        const QList<QByteArray> columns = file.readLine().simplified().split(' ');
        if (columns.size() < 10)
            continue;
        const QByteArray &local = columns.at(1);
        const qsizetype colon = local.lastIndexOf(':');
        bool ok = false;
        // The last colon separates the port, which is in hex: "0100007F:6D38" gives 0x6D38, that
        // is 27960. A row without a colon leaves ok false and is skipped.
        const int localPort = colon < 0 ? -1 : local.mid(colon + 1).toInt(&ok, 16);
        if (ok && localPort == port && columns.at(9) != "0")
            inodes.insert(columns.at(9));
    }
}

} // namespace

bool UdpPort::isFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Without a socket nothing is known about the port, so it counts as free and does not hold up
    // a launch.
    if (fd < 0)
        return true;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(quint16(port));
    // errno is read in the same expression, before close() can overwrite it. Other bind failures,
    // such as a missing right to a low port, leave the port counted as free.
    const bool taken =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return !taken;
}

QList<UdpPortHolder> UdpPort::holders(int port, const QString &procRoot)
{
    QSet<QByteArray> inodes;
    collectSocketInodes(procRoot + QStringLiteral("/net/udp"), port, inodes);
    collectSocketInodes(procRoot + QStringLiteral("/net/udp6"), port, inodes);
    QList<UdpPortHolder> found;
    // With no inode to look for, the walk over all processes is skipped.
    if (inodes.isEmpty())
        return found;
    QSet<QByteArray> links;
    for (const QByteArray &inode : std::as_const(inodes))
        links.insert("socket:[" + inode + ']');

    const QStringList processes = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // Another user's descriptors cannot be read, and a process may end while it is looked at.
        const QString fdFolder = procRoot + u'/' + entry + QStringLiteral("/fd");
        const QStringList descriptors =
            QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &descriptor : descriptors) {
            char target[64];
            const QByteArray link = QFile::encodeName(fdFolder + u'/' + descriptor);
            const ssize_t length = ::readlink(link.constData(), target, sizeof target);
            // readlink() adds no terminating NUL, so the length bounds the comparison. A result
            // that fills the buffer may be cut short and is dropped; a "socket:[12345]" link fits
            // easily.
            if (length <= 0 || length >= ssize_t(sizeof target) || !links.contains(QByteArray(target, length)))
                continue;
            QFile comm(procRoot + u'/' + entry + QStringLiteral("/comm"));
            UdpPortHolder holder;
            holder.pid = pid;
            if (comm.open(QIODevice::ReadOnly))
                holder.name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            found << holder;
            // One match is enough: a process appears once, however many of its descriptors match.
            break;
        }
    }
    return found;
}

QString UdpPort::launchProblem(int port)
{
    if (isFree(port))
        return QString();
    const QList<UdpPortHolder> found = holders(port);
    if (found.isEmpty())
        //: %1 is the UDP port.
        return tr("UDP port %1 is in use by another program. A server of an earlier run may still be running; "
                  "end it first.")
            .arg(port);
    // Only the first holder is named, even if several processes share the socket.
    const UdpPortHolder &holder = found.first();
    //: %1 is the UDP port, %2 a process id, %3 the process's name.
    return tr("UDP port %1 is in use by process %2 (%3). A server of an earlier run may still be running; end it "
              "first.")
        .arg(port)
        .arg(holder.pid)
        .arg(holder.name.isEmpty() ? tr("unknown name") : holder.name);
}

} // namespace yrl
