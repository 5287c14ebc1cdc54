#include "singleinstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QVariant>

#include <unistd.h>

namespace {
// Paths end with a line feed; a file name cannot hold a NUL, so it ends the message.
constexpr char kEndOfMessage = '\0';
constexpr qsizetype kMaxMessageBytes = 1 << 20;
} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

QString SingleInstance::socketName()
{
    const QByteArray folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("yrlmoh-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::handOver(const QStringList &paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QString &path : paths)
        message += path.toUtf8() + '\n';
    message += kEndOfMessage;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Wait for the first program to confirm, so the paths are not lost if it was just leaving.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketName())) {
        // A socket left behind by a program that crashed: nobody answers on it, so take it over.
        QLocalServer::removeServer(socketName());
        if (!m_server->listen(socketName()))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            if (buffer.size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            const qsizetype end = buffer.indexOf(kEndOfMessage);
            if (end < 0) {
                socket->setProperty("buffer", buffer);
                return;
            }
            socket->write("1");
            socket->flush();
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            emit activationRequested();
            for (const QByteArray &line : lines)
                if (!line.isEmpty())
                    emit openRequested(QString::fromUtf8(line));
            socket->disconnectFromServer();
        });
    }
}
