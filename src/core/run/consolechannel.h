#pragma once

#include <QString>

namespace yrl {

// The console of a dedicated server as the run engine sees it: the child's pipes (ServerProcess) or
// the game's remote console over UDP (RconLink). Supervision, poll and live administration speak only
// to this. Tests put a scripted server behind the same calls so the loop can run in virtual time.
class ConsoleChannel
{
public:
    virtual ~ConsoleChannel() = default;

    // Opens the channel (starts the process, or opens the link). False when it could not be opened;
    // errorText() then says why.
    virtual bool start() = 0;
    virtual QString errorText() const = 0;

    // Whether the server is still there: the process runs, or the remote server still answers.
    // A process that has ended is reaped here.
    virtual bool isRunning() = 0;

    // Sends one console line. Safe from any thread; lines never interleave. A line to a server that
    // has gone, or to a channel that never opened, is dropped without a word.
    virtual void writeLine(const QString &line) = 0;

    // The console output as a byte stream, or -1 when there is none.
    virtual int readFd() const = 0;
    // What the server writes to its standard error, or -1 when there is none (a remote server).
    virtual int errorFd() const { return -1; }

    // Closes the channel: a process that still runs is ended (politely, then by force); a remote
    // server is left running.
    virtual void stop() = 0;

    // How long, beyond the pause after each line, an answer may take to reach the console output.
    // The status poll waits up to this long for its answer.
    virtual int answerWaitMs() const { return 0; }
};

} // namespace yrl
