#pragma once

#include "run/consolechannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>
#include <sys/types.h>

namespace yrl {

// The dedicated server as a child process: standard input, output and error are pipes. The pipes exist
// from construction, so the output can be watched before start().
class ServerProcess : public ConsoleChannel
{
public:
    ServerProcess(const QString &program, const QStringList &arguments, const QString &workingDirectory);
    ~ServerProcess() override; // ends the process only if it still runs

    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool start() override;
    QString errorText() const override;
    bool isRunning() override;
    void writeLine(const QString &line) override;
    int readFd() const override;
    int errorFd() const override;
    void stop() override;

    pid_t pid() const;

    // The bytes writeLine sends for a command: ASCII with '?' for anything else, control characters
    // included, so one command can never become two; ended by "\n" and cut to fit one atomic pipe write.
    static QByteArray commandBytes(const QString &line);

    // Writes to a pipe whose reader has gone must not end the program.
    static void ignoreSigpipe();

private:
    void closeFd(int &fd);

    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    QString m_error;

    int m_stdinRead = -1;   // the child's end of its input pipe
    int m_stdinWrite = -1;  // ours: console commands
    int m_stdoutRead = -1;  // ours: the console output
    int m_stdoutWrite = -1; // the child's end of its output pipe
    int m_stderrRead = -1;  // ours: the server's error output
    int m_stderrWrite = -1; // the child's end of its error pipe

    mutable std::mutex m_stateMutex; // pid and exit state
    std::mutex m_writeMutex;         // one whole line at a time
    pid_t m_pid = -1;
    bool m_exited = false;
};

} // namespace yrl
