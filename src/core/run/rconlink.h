#pragma once

#include "run/consolechannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace yrl {

// Where a remote server listens.
struct RemoteServer {
    QString host;
    quint16 port = 0;
    // The numeric address that answered the first contact, when known: the session talks to that one,
    // not to whichever address the name resolves to next.
    QString address;
    // "host:port", as shown and as history keys it.
    QString label() const;
    // Reads "HOST:PORT" (or "[v6]:PORT"); nullopt when it is not of that form or the port is not 1..65535.
    static std::optional<RemoteServer> fromText(const QString &text);
    // A host name or address (brackets around a v6 address allowed) and a port; nullopt when the host
    // is empty or holds blanks or control characters, or the port is not 1..65535.
    static std::optional<RemoteServer> fromParts(const QString &host, int port);
};

// The game's connectionless packets: four 0xFF bytes, then (in this game's dialect) 0x02 before a
// request's text and 0x01 before an answer's. Sibling engines of the same family use neither byte and
// ignore a request that carries one.
namespace rcon {

struct Answer {
    bool marked = false; // the 0x01 byte was there
    enum Kind {
        Print,
        StatusResponse,
        Other
    } kind = Other;
    QByteArray text; // after "print\n" or "statusResponse\n"
};

QByteArray request(const QByteArray &text, bool marked);
std::optional<Answer> parseAnswer(const QByteArray &datagram);

// "rcon \"PASSWORD\" COMMAND": the command as ServerProcess sends a console line (printable ASCII,
// '?' for anything else), without the line end.
QByteArray commandText(const QString &password, const QString &command);

// A password goes between quotes on the remote console: printable ASCII without '"' and without blanks,
// since the sibling engines find the command after the first blank whatever the quotes say. An empty
// text when it can be used, otherwise why not (never quoting the password).
QString passwordProblem(const QString &password);

// The first word of a command, in lower case ("status" for "STATUS now").
QByteArray commandWord(const QByteArray &command);

// The values of a getstatus answer's info string ("\key\value\key\value").
QString infoValue(const QByteArray &statusText, const QByteArray &key);
QByteArray infoBytes(const QByteArray &statusText, const QByteArray &key);
// The player lines after the info string.
int statusPlayerCount(const QByteArray &statusText);
// The names of those lines, as printed between the quotes.
QList<QByteArray> statusPlayerNames(const QByteArray &statusText);

// Whether the answer to "status" is the one the server printed: a whole block with as many player lines,
// and the same names, as the getstatus answer the server gave right after it. A lost, late or foreign
// piece breaks one of these. Empty when the answer holds, otherwise what is wrong.
QString statusAnswerProblem(const QByteArray &answer, const QByteArray &statusText);

} // namespace rcon

// What a first contact learnt: whether and how the server answers, and whether it takes the password.
struct RconProbeResult {
    enum Outcome {
        Connected,
        HostNotFound,
        NoAnswer,
        NoRemoteConsole,
        BadPassword,
        NoPasswordSet,
        BadPasswordText,
        NothingListens, // every address refused the port at once
        Cancelled,
    };
    Outcome outcome = NoAnswer;
    bool marked = true; // the server's dialect
    QString address;    // the numeric address that answered
    QString hostName;   // sv_hostname of the status answer
    QString map;        // mapname
    int players = 0;
    QString detail;          // what failed, where the outcome alone does not say
    QString message() const; // one sentence for the administrator, empty when connected
};

// Sends getstatus (in both dialects, the server answers the one it speaks) to every address of the host
// at once; the first that answers is the server's. Then one rcon command, framed as the link frames
// them. Each request goes out again when no answer comes. Ends after at most twice `timeoutMs`, whatever
// arrives, and at once when `cancel` turns true.
RconProbeResult probeRemoteServer(const RemoteServer &server, const QString &password, int timeoutMs = 3000,
                                  const std::atomic<bool> *cancel = nullptr);

// What the public status query (getstatus, no password) of a server told.
struct ServerStatus {
    enum Outcome {
        Answered,
        HostNotFound,
        NoAnswer,
        NothingListens, // every address refused the port at once
    };
    Outcome outcome = NoAnswer;
    QString address;         // the numeric address that answered
    QString hostName;        // sv_hostname, as the server gives it
    QString map;             // mapname
    int players = 0;         // humans and bots
    int bots = 0;            // player lines with ping 0: the game's bots never have one
    int maxPlayers = 0;      // sv_maxclients; 0 when the server does not say
    qint64 roundTripMs = 0;  // from the request the server answered to its answer
    QStringList humanNames;  // as the server lists them, each one printable line
    QString detail;          // what failed, where the outcome alone does not say
    QString message() const; // one sentence, empty when answered
};

// What a getstatus answer's text (after "statusResponse\n") tells of the server: its name, map, slots and
// players. The outcome, the address and the round trip are the asker's.
ServerStatus serverStatusFromAnswer(const QByteArray &statusText);

// Asks a server's public status (getstatus in both dialects, to every address of the host at once), as
// the first contact does, with no password. Each request goes out again when no answer comes; ends
// after at most `timeoutMs`. Blocking: run it off the window's thread.
ServerStatus queryServerStatus(const RemoteServer &server, int timeoutMs = 1500);

// The remote console as a console channel. A thread of its own sends the commands, at most one per
// `spacingMs` since the server drops faster ones, and reads the answers. Each command is followed by a
// getstatus with a challenge of its own: the server answers requests in order, so the echo of that
// challenge marks the end of the command's answer (see REMOTE-CONSOLE.md beside this file). The answer
// goes to readFd() after the command ("]status"), or, for a status answer that does not hold, a note
// (kIncompleteStatusNote) in its place. A server that sends nothing for `silenceLimitMs` (getstatus every
// `keepAliveMs` asks it to) has gone: the console says so and isRunning() turns false. After "quit" was
// sent the limit is short.
class RconLink : public ConsoleChannel
{
public:
    struct Timing {
        // An answer whose end was not confirmed by then is closed as it is.
        int answerTimeoutMs = 3000;
        // The server drops a command that follows another from the same address within about 500 ms;
        // the margin covers the jitter of the path.
        int spacingMs = 800;
        // The sibling engines' own limit: one request a second after a burst of ten.
        int siblingSpacingMs = 2000;
        int keepAliveMs = 5000;
        int silenceLimitMs = 90000;
        int afterQuitSilenceMs = 5000;
    };

    RconLink(const RemoteServer &server, const QString &password, bool marked, Timing timing);
    RconLink(const RemoteServer &server, const QString &password, bool marked);
    ~RconLink() override;

    RconLink(const RconLink &) = delete;
    RconLink &operator=(const RconLink &) = delete;

    bool start() override;
    QString errorText() const override;
    bool isRunning() override;
    void writeLine(const QString &line) override;
    int readFd() const override;
    void stop() override;
    int answerWaitMs() const override;

    // Whether the server answered within the last keep-alive period and a half.
    bool answersNow() const;

    // What one answer may hold, and what the link passes on per minute; beyond, the text is cut and the
    // console says so once.
    static constexpr qsizetype kMaxAnswerBytes = 64 * 1024;
    static constexpr qsizetype kConsoleBytesPerMinute = 256 * 1024;
    // Text the server sends unasked (late pieces, chatter), per minute.
    static constexpr qsizetype kStrayBytesPerMinute = 4096;

private:
    struct OpenAnswer;
    int commandSpacingMs() const;
    void loop();
    void emitText(const QByteArray &text);
    void wake();
    void closeAnswer(OpenAnswer &answer, const QByteArray *echo);
    bool takeFromBudget(qsizetype bytes, qint64 now);

    RemoteServer m_server;
    QString m_password;
    bool m_marked;
    Timing m_timing;
    QString m_error;

    int m_socket = -1;
    int m_outRead = -1;  // readFd()
    int m_outWrite = -1; // the link thread writes the console here
    int m_wakeRead = -1;
    int m_wakeWrite = -1;

    static constexpr int kMaxQuits = 3;
    static constexpr qint64 kQuitRepeatMs = 10000;
    std::mutex m_mutex; // guards m_queue and the quit count
    std::deque<QByteArray> m_queue;
    int m_quitsQueued = 0;
    qint64 m_lastQuitQueuedMs = 0;
    std::mutex m_threadMutex; // guards m_thread: start() and stop() may come from different threads
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_quitSent{false};
    std::atomic<qint64> m_lastHeardMs{0};
    std::thread m_thread;

    // Link thread only.
    qint64 m_budgetWindowMs = 0;
    qsizetype m_budgetUsed = 0;
    bool m_budgetNoted = false;
    quint64 m_challengeCounter = 0;
};

} // namespace yrl
