#pragma once

#include <QString>

namespace yrl {

// The dedicated server process as the run engine sees it. ServerProcess is the real one; tests put
// a scripted stand-in behind the same calls so the supervision loop can run in virtual time.
class GameProcess
{
public:
    virtual ~GameProcess() = default;

    // Starts the prepared process. False when it could not be started; errorText() then says why.
    virtual bool start() = 0;
    virtual QString errorText() const = 0;

    // Whether the process still runs. Reaps it once it has ended.
    virtual bool isRunning() = 0;

    // Sends one console line ("\n" is added). Safe from any thread; lines never interleave. A line
    // to a process that has gone, or that was never started, is dropped without a word.
    virtual void writeLine(const QString &line) = 0;

    // The read end of the server's standard output, or -1 when there is none.
    virtual int readFd() const = 0;

    // Ends a process that still runs (politely, then by force). Only for leaving the program.
    virtual void stop() = 0;
};

} // namespace yrl
