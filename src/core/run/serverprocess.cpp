#include "serverprocess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace yrl {

namespace {

// A server that stops reading its input must not hang the window for long: a line that cannot be
// written within this time is dropped.
constexpr int kWriteTimeoutMs = 2000;
// How long a server still running at program exit gets to end after SIGTERM.
constexpr int kTerminateGraceMs = 2000;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A pipe end that landed on 0, 1 or 2 (the program was started with one of them closed) would be
// clobbered by the child's own dup2, so every end is moved above them.
int aboveStdio(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

} // namespace

void ServerProcess::ignoreSigpipe()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

ServerProcess::ServerProcess(const QString &program, const QStringList &arguments, const QString &workingDirectory)
    : m_program(program)
    , m_arguments(arguments)
    , m_workingDirectory(workingDirectory)
{
    ignoreSigpipe();
    int toServer[2];
    int fromServer[2];
    int errorsFromServer[2];
    if (pipe2(toServer, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("Could not create a pipe for the server: %1").arg(errnoText(errno));
        return;
    }
    if (pipe2(fromServer, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("Could not create a pipe for the server: %1").arg(errnoText(errno));
        ::close(toServer[0]);
        ::close(toServer[1]);
        return;
    }
    if (pipe2(errorsFromServer, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("Could not create a pipe for the server: %1").arg(errnoText(errno));
        for (int fd : {toServer[0], toServer[1], fromServer[0], fromServer[1]})
            ::close(fd);
        return;
    }
    m_stdinRead = aboveStdio(toServer[0]);
    m_stdinWrite = aboveStdio(toServer[1]);
    m_stdoutRead = aboveStdio(fromServer[0]);
    m_stdoutWrite = aboveStdio(fromServer[1]);
    m_stderrRead = aboveStdio(errorsFromServer[0]);
    m_stderrWrite = aboveStdio(errorsFromServer[1]);
    // Our ends never block: the reader takes what is there, the writer gives up on a stuck server.
    fcntl(m_stdinWrite, F_SETFL, fcntl(m_stdinWrite, F_GETFL) | O_NONBLOCK);
    fcntl(m_stdoutRead, F_SETFL, fcntl(m_stdoutRead, F_GETFL) | O_NONBLOCK);
    fcntl(m_stderrRead, F_SETFL, fcntl(m_stderrRead, F_GETFL) | O_NONBLOCK);
}

ServerProcess::~ServerProcess()
{
    stop();
    closeFd(m_stdinRead);
    closeFd(m_stdinWrite);
    closeFd(m_stdoutRead);
    closeFd(m_stdoutWrite);
    closeFd(m_stderrRead);
    closeFd(m_stderrWrite);
}

void ServerProcess::closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool ServerProcess::start()
{
    std::lock_guard lock(m_stateMutex);
    if (m_pid > 0)
        return !m_exited;
    if (m_stdinRead < 0 || m_stdoutWrite < 0 || m_stderrWrite < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("The server's pipes are gone.");
        return false;
    }

    const QFileInfo info(m_program);
    int spawnError = 0;
    if (!info.exists()) {
        m_error = QStringLiteral("Cannot start the server: \"%1\" does not exist.").arg(m_program);
    } else if (info.isDir() || !info.isExecutable()) {
        m_error = QStringLiteral("Cannot start the server: \"%1\" is not an executable file.").arg(m_program);
    } else {
        const QByteArray program = QFile::encodeName(m_program);
        const QByteArray directory = QFile::encodeName(m_workingDirectory);
        std::vector<QByteArray> argStore;
        argStore.push_back(program);
        for (const QString &argument : m_arguments)
            argStore.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_stdinRead, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, m_stdoutWrite, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, m_stderrWrite, STDERR_FILENO);
        if (!directory.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

        // The program ignores SIGPIPE and its threads may block signals; the server gets neither.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigset_t emptyMask;
        sigemptyset(&emptyMask);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &emptyMask);
        // A group of its own: Ctrl-C in a terminal reaches only us, and we quit the server properly.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

        pid_t pid = -1;
        spawnError = posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawnError == 0) {
            m_pid = pid;
            m_exited = false;
        } else {
            m_error = QStringLiteral("Cannot start the server \"%1\": %2").arg(m_program, errnoText(spawnError));
        }
    }

    // The child's ends belong to the child alone; closing ours lets the reader see the end of output
    // once the server has gone (or at once, when it never started).
    closeFd(m_stdinRead);
    closeFd(m_stdoutWrite);
    closeFd(m_stderrWrite);
    return m_pid > 0;
}

QString ServerProcess::errorText() const
{
    std::lock_guard lock(m_stateMutex);
    return m_error;
}

bool ServerProcess::isRunning()
{
    std::lock_guard lock(m_stateMutex);
    if (m_pid <= 0 || m_exited)
        return false;
    int status = 0;
    const pid_t result = waitpid(m_pid, &status, WNOHANG);
    if (result == m_pid || (result < 0 && errno == ECHILD))
        m_exited = true;
    return !m_exited;
}

pid_t ServerProcess::pid() const
{
    std::lock_guard lock(m_stateMutex);
    return m_pid;
}

int ServerProcess::readFd() const
{
    return m_stdoutRead;
}

int ServerProcess::errorFd() const
{
    return m_stderrRead;
}

QByteArray ServerProcess::commandBytes(const QString &line)
{
    // One write of at most PIPE_BUF bytes reaches the pipe whole, never mixed with another line.
    constexpr qsizetype maxBytes = PIPE_BUF - 1;
    QByteArray bytes;
    bytes.reserve(std::min(line.size(), maxBytes) + 1);
    for (const QChar c : line) {
        if (bytes.size() >= maxBytes)
            break;
        const char16_t u = c.unicode();
        bytes.append(u >= 0x20 && u < 0x7f ? static_cast<char>(u) : '?');
    }
    bytes.append('\n');
    return bytes;
}

void ServerProcess::writeLine(const QString &line)
{
    const QByteArray bytes = commandBytes(line);
    std::lock_guard lock(m_writeMutex);
    {
        std::lock_guard stateLock(m_stateMutex);
        if (m_pid <= 0 || m_stdinWrite < 0)
            return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    for (;;) {
        const ssize_t written = ::write(m_stdinWrite, bytes.constData(), static_cast<size_t>(bytes.size()));
        if (written >= 0)
            return; // all of it: the line fits into one atomic pipe write
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return; // EPIPE: the server has gone
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd pfd{m_stdinWrite, POLLOUT, 0};
        ::poll(&pfd, 1, static_cast<int>(left.count()));
    }
}

void ServerProcess::stop()
{
    if (!isRunning())
        return;
    pid_t pid;
    {
        std::lock_guard lock(m_stateMutex);
        pid = m_pid;
    }
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminateGraceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!isRunning())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    std::lock_guard lock(m_stateMutex);
    if (!m_exited) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_exited = true;
    }
}

} // namespace yrl
