// Drives the built stand-in server through its pipes, as the launcher does, and through its remote
// console on UDP.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Milliseconds, and the limit of each single wait rather than of a whole test: a test that waits
// in three places can take three times this before it gives up. STANDIN_EXEC_DELAY_MS in
// execDelayReadsTheFileLate has to stay well below it.
constexpr int kWait = 10000; // generous: the machine is shared; never a statement about speed

// YRL_BIN_DIR must be a string literal given by the build, since it is pasted to the file name at
// compile time. initTestCase checks that the result can be run before any test needs it.
const QString kProgram = QStringLiteral(YRL_BIN_DIR "/vozar_lnxded");

// Client 0 a human, 1 a bot, 2 a human whose name carries the characters the console treats specially.
const QByteArray kRoster = "Kessler\t192.0.2.15:12203\t7\t48\n"
                           "Bot_Sarge\tbot\t3\t0\n"
                           "Bad;Name:\"x\t198.51.100.7:27960\t-2\t112\n";

// Port and address are put in network byte order here, so callers pass plain numbers. Port 0 is
// meant for bind, which then picks a free port.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP port nobody holds right now: the one the system hands out for port 0.
quint16 freePort()
{
    // Returns 0 when any step fails, which startListening takes as a reason to stop, as 0 is never
    // a port that bind hands out.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    // bind alone does not tell which port was chosen; getsockname writes it back into the same
    // address, so the port is read from there, and only when both calls worked.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // The socket is closed by now, so nothing reserves the number any more. It is a good guess,
    // not a promise, which is why startListening tries again with another.
    return port;
}

// A request: four 0xFF, the 0x02 byte unless the other dialect is spoken, then the text.
QByteArray request(const QByteArray &text, bool marker = true)
{
    // With the marker, "getstatus" becomes 4 + 1 + 9 = 14 bytes; without it, 13. The marker is
    // built from a character of its own because a hex escape inside a literal would swallow any
    // hex digit that follows it.
    return QByteArray(4, '\xff') + (marker ? QByteArray(1, '\x02') : QByteArray()) + text;
}

// The start of an answer: four 0xFF, the 0x01 byte unless the other dialect is spoken, then the kind.
QByteArray answerHead(const QByteArray &kind, bool marker = true)
{
    // For "print" this is 4 + 1 + 5 + 1 = 11 bytes, or 10 without the marker. Tests cut exactly
    // head.size() bytes off a datagram to get at its text, so the line end after the kind belongs
    // to the head.
    return QByteArray(4, '\xff') + (marker ? QByteArray(1, '\x01') : QByteArray()) + kind + '\n';
}

QByteArray printAnswer(const QByteArray &text, bool marker = true)
{
    // The text is taken as it is: a line end in the answer has to be in the text given here, and
    // an empty text gives the bare head, which is what a command that prints nothing is expected
    // to send.
    return answerHead("print", marker) + text;
}

// The remote console's client side on the loopback, as the launcher would be. A plain socket, as the
// tool tests link Qt Core only.
class UdpClient
{
public:
    // A constructor cannot return a failure, so it is kept as fd == -1 and tests ask isOpen()
    // before they go on. Binding at once to the loopback gives the client a port of its own, which
    // stays the same for all it sends.
    UdpClient()
    {
        // Non-blocking, since waiting is left to poll in waitFor. Close-on-exec keeps the
        // descriptor out of a server started while this client exists.
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            // Marks the client as not open, and keeps the destructor from closing a number that
            // may belong to another file by then.
            fd = -1;
        }
    }
    ~UdpClient()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Two objects with the same fd would both close it, so copying is ruled out.
    UdpClient(const UdpClient &) = delete;
    UdpClient &operator=(const UdpClient &) = delete;

    bool isOpen() const { return fd >= 0; }

    // True means that the socket took the whole datagram, not that the server got it. An empty
    // datagram is valid and gives 0 == 0; a failed call gives -1, which no size equals.
    bool send(quint16 port, const QByteArray &datagram) const
    {
        const sockaddr_in to = loopback(port);
        return ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<const sockaddr *>(&to),
                        sizeof to)
               == datagram.size();
    }

    // Takes whatever has arrived, without waiting; at most `most` datagrams when given, for a sender that
    // never stops. Datagrams that `keep` refuses are not kept.
    void drain(int most = -1)
    {
        // More than the largest payload a UDP datagram over IPv4 can carry, 65507 bytes, so recv
        // never cuts one short.
        char buffer[65536];
        // A negative limit makes the first half of the condition true for good, so the loop then
        // ends only when recv has nothing more to give.
        for (int taken = 0; most < 0 || taken < most; ++taken) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // Less than zero covers both an empty queue and a socket error; either ends the round.
            // Zero must not end it, because that is an empty datagram that really arrived and is
            // kept like any other.
            if (got < 0)
                return;
            // The bytes are copied out here, as the next recv overwrites the buffer.
            const QByteArray datagram(buffer, qsizetype(got));
            // `keep` is called once for each datagram, also for those it refuses, so it can count
            // them. The flood test depends on that.
            if (!keep || keep(datagram))
                received << datagram;
        }
    }

    // Gathers datagrams until `done` holds or the wait runs out. `done` is asked again at least every
    // `again` ms when given, for a condition that does more than look.
    bool waitFor(const std::function<bool()> &done, int again = -1)
    {
        // One deadline for the whole call. Datagrams that arrive do not extend it, so a steady
        // stream cannot keep a condition that never holds waiting for ever.
        QDeadlineTimer deadline(kWait);
        for (;;) {
            // A client with `keep` set expects more than it can read, and an unlimited drain might
            // never return. After 256 datagrams `done` and the deadline get their turn, and the
            // next round goes on where this one stopped.
            drain(keep ? 256 : -1);
            // Asked after the drain and before the deadline, so a datagram that came in at the
            // last moment still counts.
            if (done())
                return true;
            if (deadline.hasExpired())
                return false;
            // The time may run out between the check above and this line; at least 1 ms is waited
            // then, and the next round sees the expired deadline after one more drain.
            int wait = int(std::max<qint64>(deadline.remainingTime(), 1));
            // With `again` at 50 and 8000 ms left, poll returns after 50 ms at the latest, so a
            // `done` that sends a request repeats it about twenty times a second until an answer
            // comes.
            if (again > 0)
                wait = std::min(wait, again);
            // The result of poll is not looked at: data, a timeout and an interrupted call all
            // lead to the same next step, another drain and another look at the condition.
            pollfd in{fd, POLLIN, 0};
            ::poll(&in, 1, wait);
        }
    }

    // Sends a getstatus and waits for its answer, known by its challenge. The server takes requests
    // in order and the loopback keeps them in order, so whatever the requests sent before it caused has
    // arrived by then: `before` gets those datagrams, and they leave `received` with the answer.
    bool fence(quint16 port, QList<QByteArray> &before, bool marker = true)
    {
        // Counted per client, so an answer to an earlier fence of the same client is never taken
        // for this one.
        const QByteArray challenge = "fence" + QByteArray::number(++fences);
        // The line end is part of the mark: without it the mark of fence1 would also be found in
        // the answer to fence10. It also means that the challenge has to be the last pair of the
        // info string.
        const QByteArray mark = "\\challenge\\" + challenge + '\n';
        // `marker` has to match the dialect the server speaks. In the other dialect the getstatus
        // is expected to stay unanswered, and the fence would fail after the full wait.
        if (!send(port, request("getstatus " + challenge, marker)))
            return false;
        // Declared outside the condition because its last value is the result: when the wait
        // succeeds, it is the index of the fence's own answer in `received`.
        qsizetype at = -1;
        const bool answered = waitFor([&] {
            // Each look starts at the front again, as `received` may already hold datagrams from
            // before this call, and those have to end up in `before`.
            for (at = 0; at < received.size(); ++at) {
                if (received[at].startsWith(answerHead("statusResponse", marker)) && received[at].contains(mark))
                    return true;
            }
            return false;
        });
        if (!answered)
            return false;
        // Replaces whatever the caller's list held. If `received` is A, B, the fence's answer, C,
        // then `before` becomes A, B and `received` keeps C alone. When the fence fails, neither
        // list is changed this way.
        before = received.mid(0, at);
        received.remove(0, at + 1);
        return true;
    }

    // In order of arrival. Tests read and clear it directly; waitFor only adds to it, while fence
    // takes from its front.
    QList<QByteArray> received;
    std::function<bool(const QByteArray &)> keep; // when set, it sees every datagram and says which to keep

private:
    int fd = -1;
    int fences = 0;
};

// One run of the stand-in in a game folder of its own, its output gathered as whole lines.
class StandinRun
{
public:
    // The switches reach the server through its environment, so they have to be complete here;
    // changing them after start() has no effect on the running process. File names among them are
    // given relative to the game folder, which is made the working directory below.
    explicit StandinRun(const QMap<QString, QString> &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Switches set in the shell that runs the tests would change the server's behaviour, so
        // every inherited STANDIN_ variable goes. keys() returns a list of its own, which lets the
        // loop remove entries from env. The wanted ones are added afterwards, or they would be
        // removed too.
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("STANDIN_")))
                env.remove(key);
        }
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(game.path());
        process.setProgram(kProgram);
        // write() creates files but no folders, so without this "main/server.cfg" could not be
        // written.
        QDir(game.path()).mkpath(QStringLiteral("main"));
    }
    // A failed QVERIFY leaves the test function at once, often with the server still running.
    // Waiting for the end after kill means that the process is gone before its folder is deleted.
    // After a successful quit() there is nothing to do.
    ~StandinRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWait);
        }
    }

    QString path(const QString &name) const { return game.filePath(name); }
    // Replaces a file that exists, as execDelayReadsTheFileLate needs. The QFile closes on return,
    // so the text has been written out by the time the caller starts or prompts the server.
    // Writing an empty text succeeds and leaves an empty file.
    bool write(const QString &name, const QByteArray &text) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // True says that the process was launched, not that it has worked through its command line. A
    // test that depends on that calls sync() or waits for a line.
    bool start(const QStringList &args = {})
    {
        process.setArguments(args);
        process.start();
        return process.waitForStarted(kWait);
    }
    // Starts with a UDP port of its own for the remote console. Another program may take the port between
    // our look and the server's bind; the server then says so before its first console line, and we try
    // another. Its error output joins the lines for that.
    bool startListening(const QStringList &args)
    {
        // Has to be set before start(). From here on `lines` holds both channels, mixed in the
        // order they were written.
        process.setProcessChannelMode(QProcess::MergedChannels);
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = freePort();
            // Lines of earlier attempts stay in `lines`. Looking only from here on keeps the
            // complaint of a former attempt from being held against this one.
            const qsizetype from = lines.size();
            // The port is set after the caller's own arguments, so it wins over a net_port among
            // them. The sync makes sure that start-up is over and that any complaint about the
            // port has been read before it is looked for.
            if (port == 0
                || !start(args + QStringList{QStringLiteral("+set"), QStringLiteral("net_port"), QString::number(port)})
                || !sync())
                return false;
            if (std::none_of(lines.begin() + from, lines.end(),
                             [](const QByteArray &line) { return line.contains("no remote console"); }))
                return true;
            // The same QProcess is used for the next attempt, so this run has to be over first. A
            // record file then holds more than one run, which recordAfterStart allows for.
            if (!quit())
                return false;
        }
        return false;
    }

    // QProcess only buffers the bytes; they leave when one of its wait functions or the event loop
    // runs. Tests that need them to be out at a certain point wait for that themselves.
    void send(const QByteArray &bytes) { process.write(bytes); }
    void sendLine(const QByteArray &line) { process.write(line + '\n'); }

    // Reads until `done` holds, the output ends or the wait runs out.
    bool waitUntil(const std::function<bool()> &done)
    {
        // The counterpart of UdpClient::waitFor for the server's output, again with one deadline
        // for the whole call.
        QDeadlineTimer deadline(kWait);
        for (;;) {
            // Read before the process state is checked, so output that was left behind by a server
            // that has already ended is still seen. commandSplitting relies on this when it looks
            // for a line after the exit.
            take();
            if (done())
                return true;
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            // Returns early when output comes or the process ends. Which of the two it was is
            // settled by the next round.
            process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
    }

    // Waits for a whole line equal to `line`; lines up to it are used up.
    bool waitForLine(const QByteArray &line)
    {
        // The whole line has to match, not its start. With the lines a, b, a and `next` at 0, the
        // first wait for a moves `next` to 1 and the second to 3. A wait that fails leaves `next`
        // where it was.
        return waitUntil([&] {
            const qsizetype at = lines.indexOf(line, next);
            if (at >= 0)
                next = at + 1;
            return at >= 0;
        });
    }

    // A say round trip: every line sent before it has been run once its echo is back.
    bool sync()
    {
        // Also uses up all lines before the echo. A line from before the sync must therefore be
        // waited for first, or be looked up in `lines`, which keeps everything.
        sendLine("say sync-marker");
        return waitForLine("console: sync-marker");
    }

    // The answer to "status": the line "Server is not running.", or the block from its "map: " line
    // to the empty line that ends it, both included. Empty when no whole answer came.
    QList<QByteArray> status()
    {
        // Looks only at lines from `next` on, so asking twice gives two separate answers rather
        // than the first one again.
        sendLine("status");
        return statusBlock();
    }

    // Waits for the next status answer on the output, whatever asked for it.
    QList<QByteArray> statusBlock()
    {
        // Stays empty when the wait runs out, so callers take the first line with value(0) or
        // check the size before they index.
        QList<QByteArray> answer;
        waitUntil([&] {
            for (qsizetype i = next; i < lines.size(); ++i) {
                if (lines[i] == "Server is not running.") {
                    answer = {lines[i]};
                    next = i + 1;
                    return true;
                }
                // Only the start is compared, as the map name follows. Lines before it are skipped
                // and count as used up once the block is complete.
                if (lines[i].startsWith("map: ")) {
                    const qsizetype end = lines.indexOf(QByteArray(), i);
                    // The block has begun but its end has not been read yet. `next` stays
                    // unchanged, so the next look finds the same start again and can return the
                    // block in one piece.
                    if (end < 0)
                        return false;
                    // Both ends are included, hence the + 1. With the map line at 4 and the empty
                    // line at 10, seven lines are returned and `next` becomes 11; that is the size
                    // of a block with three clients.
                    answer = lines.mid(i, end - i + 1);
                    next = end + 1;
                    return true;
                }
            }
            return false;
        });
        return answer;
    }

    // False for a server that is still running after the wait, one that crashed and one with
    // another exit code. Output printed on the way out is not read here, but a later waitForLine
    // or waitUntil can still get it.
    bool quit()
    {
        sendLine("quit");
        return process.waitForFinished(kWait) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    // Declared before `process`, and members are destroyed in reverse order, so the folder is
    // removed after the process object has gone.
    QTemporaryDir game;
    QProcess process;
    quint16 port = 0;        // of the remote console, when started listening
    QByteArray bytes;        // everything read so far
    QList<QByteArray> lines; // complete lines, without their line ends
    // Index of the first line in `lines` that no wait has used up yet. It only moves forward; the
    // lines behind it stay available for tests that search the whole output.
    qsizetype next = 0;

private:
    // Takes what QProcess has ready, without waiting. `bytes` gets everything unchanged, while
    // `lines` grows only by lines whose end has come.
    void take()
    {
        const QByteArray chunk = process.readAllStandardOutput();
        bytes += chunk;
        partial += chunk;
        qsizetype end;
        // One chunk may end several lines, or none. If "map: a" with its line end and "cl" arrive
        // together, the first becomes a line and "cl" waits in `partial` for the rest of its text.
        while ((end = partial.indexOf('\n')) >= 0) {
            lines << partial.left(end);
            partial.remove(0, end + 1);
        }
    }
    // The text after the last line end. If the server ends without finishing a line, that text
    // remains here and shows up only in `bytes`.
    QByteArray partial;
};

// Bytes waiting in the server's standard input that it has not read yet; -1 when that cannot be told.
int unreadInput(const QProcess &process)
{
    // Descriptor 0 of the process is the read end of its standard input, and this path reaches the
    // same pipe. The server has to be running, as the entry disappears with it.
    const QByteArray input = "/proc/" + QByteArray::number(process.processId()) + "/fd/0";
    // Non-blocking so that the open returns at once. Nothing is read through this descriptor,
    // which would take bytes away from the server; it serves only to ask for the count.
    const int fd = ::open(input.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int count = -1;
    // FIONREAD gives the number of bytes waiting. Zero means that the server has taken all that
    // was written so far, which commandSplitting waits for; on failure the -1 never equals that
    // zero.
    if (::ioctl(fd, FIONREAD, &count) != 0)
        count = -1;
    ::close(fd);
    return count;
}

// A file that cannot be opened and an empty file both give an empty list. Callers take single
// lines with value() or mid(), so a missing file shows as a failed comparison.
QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> result = file.readAll().split('\n');
    // Text that ends in a line end splits into one part too many: two lines a and b give a, b and
    // an empty part. Only that last one is dropped; empty lines inside the file are kept.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// The client lines of a status block: between the two title lines and the closing empty line.
QList<QByteArray> clientLines(const QList<QByteArray> &block)
{
    // Four lines of a block are not clients: the map line, two title lines and the empty line.
    // Seven lines thus give mid(3, 3), the three clients. "Server is not running." is a block of
    // one line and gives no clients.
    return block.size() >= 4 ? block.mid(3, block.size() - 4) : QList<QByteArray>();
}

// The address column covers characters 39 to 59 and is aligned to the right, so the word for a bot
// stands at 57 to 59. The length is checked too, so a client line that was cut short is not
// counted.
int botCount(const QList<QByteArray> &block)
{
    int bots = 0;
    for (const QByteArray &line : clientLines(block))
        bots += line.size() == 72 && line.mid(57, 3) == "bot";
    return bots;
}

// Letters of both cases, so that its upper-case form is a different password, and no blank, so
// that it can be sent without quotes. Tests that need a blank bring their own.
const QByteArray kPassword = "s3cret-Pass";

using Info = QMap<QByteArray, QByteArray>; // the key-value pairs of a status answer

// The roster decides who is on the server, and the record lists the commands that ran. Both names
// are relative to the game folder. A test that uses this without writing roster.txt starts with no
// such file.
QMap<QString, QString> remoteEnvironment(const QMap<QString, QString> &more = {})
{
    QMap<QString, QString> environment{{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")},
                                       {QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}};
    // Entries of `more` replace those above under the same name, so a test can override either of
    // the two.
    environment.insert(more);
    return environment;
}

// As the launcher starts it: the rcon password comes with the configuration run by +exec. The roster is
// kRoster unless given, and stays still.
bool startWithPassword(StandinRun &server, const QByteArray &password, const QStringList &more = {},
                       const QByteArray &roster = kRoster, const QString &map = QStringLiteral("dm/mohdm1"))
{
    // Both files have to exist before the start, since the server reads them while it starts; &&
    // stops at the first step that fails. `more` goes between the configuration and +map, so
    // settings such as sv_maxclients are in force when the map loads.
    return server.write(QStringLiteral("roster.txt"), roster)
           && server.write(QStringLiteral("main/server.cfg"), "seta rconPassword \"" + password + "\"\n")
           && server.startListening(QStringList{QStringLiteral("+exec"), QStringLiteral("server.cfg")} + more
                                    + QStringList{QStringLiteral("+map"), map});
}

// "say" with this text is answered with 50 bytes, which STANDIN_RCON_CHUNK=16 cuts into these pieces.
const QByteArray kLongSay = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
// The cut goes by bytes of text, headers not counted: "console: " has 9 bytes, the text 40 and the
// line end 1, together 50, which makes pieces of 16, 16, 16 and 2. The first piece holds the 9
// bytes and the first 7 letters.
const QList<QByteArray> kLongSayPieces{"console: abcdefg", "hijklmnopqrstuvw", "xyz0123456789ABC", "D\n"};

// One datagram per text, each with the full header, because that is how a cut answer travels.
QList<QByteArray> printAnswers(const QList<QByteArray> &texts, bool marker = true)
{
    QList<QByteArray> answers;
    for (const QByteArray &text : texts)
        answers << printAnswer(text, marker);
    return answers;
}

// What ioquake3 1.36 (the OpenArena 0.8.8 server, rconPassword set, bots added) answered to
// "rcon PASSWORD status", datagram for datagram: its remote console gathers print calls in a 1008-byte
// buffer and sends it when the next call would not fit, so the cut falls inside the padding that follows an
// address, which it prints a blank at a time.
const QList<QByteArray> kIoq3StatusOf21Bots{
    QByteArray(4, '\xff')
        + "print\n"
          "map: oa_dm1\n"
          "cl score ping name            address                                 rate \n"
          "-- ----- ---- --------------- --------------------------------------- -----\n"
          " 0     0    0 Sarge           ^7bot                                     16384\n"
          " 1     0    0 Grism           ^7bot                                     16384\n"
          " 2     0    0 Major           ^7bot                                     16384\n"
          " 3     1    0 Sarge           ^7bot                                     16384\n"
          " 4     2    0 Grism           ^7bot                                     16384\n"
          " 5     0    0 Major           ^7bot                                     16384\n"
          " 6     0    0 Kyonshi         ^7bot                                     16384\n"
          " 7     0    0 Angelyss        ^7bot                                     16384\n"
          " 8     1    0 Liz             ^7bot                                     16384\n"
          " 9     0    0 Gargoyle        ^7bot                                     16384\n"
          "10     0    0 Sorceress       ^7bot                            ",
    QByteArray(4, '\xff')
        + "print\n"
          "         16384\n"
          "11     1    0 Tony            ^7bot                                     16384\n"
          "12     1    0 Merman          ^7bot                                     16384\n"
          "13     1    0 Sergei          ^7bot                                     16384\n"
          "14     2    0 Skelebot        ^7bot                                     16384\n"
          "15     1    0 Penguin         ^7bot                                     16384\n"
          "16     1    0 Ayumi           ^7bot                                     16384\n"
          "17     2    0 Beret           ^7bot                                     16384\n"
          "18     1    0 Assassin        ^7bot                                     16384\n"
          "19     1    0 Grunt           ^7bot                                     16384\n"
          "20     1    0 Jenna           ^7bot                                     16384\n"
          "\n",
};
// The same server with nobody on the map.
const QList<QByteArray> kIoq3StatusOfNobody{
    QByteArray(4, '\xff')
        + "print\n"
          "map: oa_dm1\n"
          "cl score ping name            address                                 rate \n"
          "-- ----- ---- --------------- --------------------------------------- -----\n"
          "\n",
};
// The roster behind kIoq3StatusOf21Bots.
QByteArray ioq3Bots()
{
    // The position in the list is the client number, and names occur more than once with different
    // scores. Order and scores have to match kIoq3StatusOf21Bots line by line.
    const std::pair<const char *, int> bots[] = {
        {"Sarge", 0},    {"Grism", 0},    {"Major", 0},    {"Sarge", 1},    {"Grism", 2},     {"Major", 0},
        {"Kyonshi", 0},  {"Angelyss", 0}, {"Liz", 1},      {"Gargoyle", 0}, {"Sorceress", 0}, {"Tony", 1},
        {"Merman", 1},   {"Sergei", 1},   {"Skelebot", 2}, {"Penguin", 1},  {"Ayumi", 1},     {"Beret", 2},
        {"Assassin", 1}, {"Grunt", 1},    {"Jenna", 1},
    };
    QByteArray roster;
    // Each bot takes exactly one line, for example Liz, bot, 1 and 0 separated by tabs, with 0 as
    // the ping. siblingStatus counts the line ends to learn how many clients to expect.
    for (const auto &[name, score] : bots)
        roster += QByteArray(name) + "\tbot\t" + QByteArray::number(score) + "\t0\n";
    return roster;
}

// Two switches work together here: one selects the columns of the status answer, the other drops
// the marker byte. They are separate in the server's environment, and dialects and utf8Names each
// use just one of them.
QMap<QString, QString> siblingEnvironment(const QMap<QString, QString> &more = {})
{
    QMap<QString, QString> environment{{QStringLiteral("STANDIN_RCON_LAYOUT"), QStringLiteral("sibling")},
                                       {QStringLiteral("STANDIN_RCON_NO_MARKER"), QStringLiteral("1")}};
    environment.insert(more);
    return remoteEnvironment(environment);
}

// The commands recorded after start-up: after the first sync of the last run.
QList<QByteArray> recordAfterStart(const StandinRun &server)
{
    // Reads the file as it is at the moment of the call, so tests call this after the server has
    // ended and no more lines can be added.
    const QList<QByteArray> record = fileLines(server.path(QStringLiteral("record.txt")));
    qsizetype run = record.size() - 1;
    // The search runs backwards because startListening may have needed several runs, and each
    // run's part of the record starts with its argv line.
    while (run >= 0 && !record[run].startsWith("argv: "))
        --run;
    // A run of -1 means that no argv line was found; max keeps it from reaching indexOf, where a
    // negative start counts from the end of the list.
    const qsizetype at = record.indexOf("say sync-marker", std::max<qsizetype>(run, 0));
    // Everything up to and including the first sync is start-up and is cut off; later syncs stay
    // in the result, so tests add them to what they expect. Without a start-up part the result is
    // a text that matches no expected list, so the test fails with a readable reason.
    return run < 0 || at < 0 ? QList<QByteArray>{"<start-up not recorded>"} : record.mid(at + 1);
}

} // namespace

// Qt Test calls each private slot by itself, and a slot whose name ends in _data fills the table
// for the one named without it, which then runs once per row. Each test starts its own server in a
// new folder, so no state passes from one row or test to the next.
class TestStandinServer : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test before all others. When it fails, the remaining tests are not run, which
    // gives one clear message instead of a failed start in each of them.
    void initTestCase();
    void statusAnswer_data();
    void statusAnswer();
    void notRunningUntilMapLoads_data();
    void notRunningUntilMapLoads();
    void execFromGameFolder_data();
    void execFromGameFolder();
    void execDelayReadsTheFileLate();
    void commandSplitting_data();
    void commandSplitting();
    void clientKick_data();
    void clientKick();
    void joinAfterKick_data();
    void joinAfterKick();
    void shortStatus_data();
    void shortStatus();
    void botMinPlayers_data();
    void botMinPlayers();
    void faultSwitches_data();
    void faultSwitches();
    void getStatus_data();
    void getStatus();
    void listensOnLoopback();
    void rconStatus_data();
    void rconStatus();
    void rconCommands_data();
    void rconCommands();
    void rconRateLimit_data();
    void rconRateLimit();
    void dialects_data();
    void dialects();
    void ignoredDatagrams_data();
    void ignoredDatagrams();
    void silentSwitch();
    void lostPiece_data();
    void lostPiece();
    void delayedPieces_data();
    void delayedPieces();
    void delayedPiecesLeaveTheLoopFree();
    void flood_data();
    void flood();
    void chatter_data();
    void chatter();
    void siblingStatus_data();
    void siblingStatus();
    void siblingStatusColumns_data();
    void siblingStatusColumns();
    void siblingPassword_data();
    void siblingPassword();
    void utf8Names_data();
    void utf8Names();
};

void TestStandinServer::initTestCase()
{
    QVERIFY2(QFileInfo(kProgram).isExecutable(),
             qPrintable(kProgram + QLatin1String(" is missing: build standin_server")));
}

void TestStandinServer::statusAnswer_data()
{
    // Client number, which is also the index of the client's line in the block, because the roster
    // is numbered from 0 without gaps.
    QTest::addColumn<int>("row");
    // Made up of the number in 3 characters, the score in 5 and the ping in 4, each followed by a
    // blank, and then the name from character 15 on, filled up to 16.
    QTest::addColumn<QByteArray>("front");   // number, score, ping and name: characters 0 to 30
    QTest::addColumn<QByteArray>("address"); // the address column: characters 39 to 59

    QTest::newRow("human with IP:port") << 0 << QByteArray("  0     7   48 Kessler         ")
                                        << QByteArray("     192.0.2.15:12203");
    QTest::newRow("bot") << 1 << QByteArray("  1     3    0 Bot_Sarge       ") << QByteArray("                  bot");
    // The semicolon, colon and quote are special on a command line but are plain text in a name,
    // so they are expected unchanged, and the columns must not shift.
    QTest::newRow("name with ; : and quote, negative score")
        << 2 << QByteArray("  2    -2  112 Bad;Name:\"x     ") << QByteArray("   198.51.100.7:27960");
}

void TestStandinServer::statusAnswer()
{
    QFETCH(int, row);
    QFETCH(QByteArray, front);
    QFETCH(QByteArray, address);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));

    const QList<QByteArray> block = server.status();
    // One map line, two title lines, three clients and the closing empty line. The size is
    // compared first, as the lines below index into the block.
    QCOMPARE(block.size(), 7);
    QCOMPARE(block.first(), QByteArray("map: dm/mohdm1"));
    // Only the length of the two title lines is checked, so their wording can change without
    // breaking this test.
    QVERIFY(block[1].size() > 30);
    QVERIFY(block[2].size() > 30);
    QVERIFY(block.last().isEmpty());

    // value() gives an empty line when the row does not exist, so a missing client fails the
    // length check instead of reading outside the list.
    const QByteArray line = clientLines(block).value(row);
    QCOMPARE(line.size(), 72);
    QCOMPARE(line.left(31), front);
    QCOMPARE(line.mid(39, 21), address);
    // Both sides are conditions: a bot must have the word in exactly this place, and a human must
    // not. botCount depends on that.
    QCOMPARE(line.mid(57, 3) == "bot", address.trimmed() == "bot");
    // A roster given by a test stays still, so two answers agree.
    QCOMPARE(server.status(), block);
    QVERIFY(server.quit());
}

void TestStandinServer::notRunningUntilMapLoads_data()
{
    // Sent before the status request; empty means that nothing is sent.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("no map yet") << QByteArray() << QByteArray("Server is not running.");
    // A map command with an empty name must leave the server as it was, not running, rather than
    // load a map without a name.
    QTest::newRow("empty map name") << QByteArray("map \"\"") << QByteArray("Server is not running.");
    QTest::newRow("map loaded") << QByteArray("map dm/mohdm2") << QByteArray("map: dm/mohdm2");
}

void TestStandinServer::notRunningUntilMapLoads()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, answer);

    StandinRun server;
    QVERIFY(server.start());
    if (!before.isEmpty())
        server.sendLine(before);
    // There is no wait between the two commands: the server takes console lines in order, so the
    // status answer already shows what the first one did. Only its first line is compared, as no
    // roster is given here.
    const QList<QByteArray> block = server.status();
    QVERIFY(!block.isEmpty());
    QCOMPARE(block.first(), answer);
    QVERIFY(server.quit());
}

void TestStandinServer::execFromGameFolder_data()
{
    QTest::addColumn<QString>("file");     // where the script is written, relative to the game folder
    QTest::addColumn<QString>("execName"); // what the command line names
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("answer"); // first line of the status answer
    QTest::addColumn<QByteArray>("hostname");

    QTest::newRow("config in main") << QStringLiteral("main/yrlmoh.cfg") << QStringLiteral("yrlmoh.cfg")
                                    << QByteArray("execing yrlmoh.cfg") << QByteArray("map: dm/mohdm1")
                                    << QByteArray("Alpha;Bravo");
    // An empty file name makes the test write nothing, so the script is really missing. No map
    // loads then, and sv_hostname keeps its default.
    QTest::newRow("missing config") << QString() << QStringLiteral("yrlmoh.cfg")
                                    << QByteArray("couldn't exec yrlmoh.cfg") << QByteArray("Server is not running.")
                                    << QByteArray("noname");
    // The file does exist, one level above main. The failure therefore shows that a name leading
    // out of main is refused, not that nothing was found there.
    QTest::newRow("name leaving main") << QStringLiteral("escape.cfg") << QStringLiteral("../escape.cfg")
                                       << QByteArray("couldn't exec ../escape.cfg")
                                       << QByteArray("Server is not running.") << QByteArray("noname");
}

void TestStandinServer::execFromGameFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, execName);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, hostname);

    // The roster exists but is empty, so the bots counted later can only come from the
    // bot_minplayers line of the script.
    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("empty.txt")},
                       {QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.write(QStringLiteral("empty.txt"), QByteArray()));
    if (!file.isEmpty()) {
        // The script opens with a comment and an empty line, which must both be passed over. The
        // host name holds a semicolon inside quotes, which must not split the line into two
        // commands.
        QVERIFY(server.write(file, "// Created by the launcher\n"
                                   "\n"
                                   "set sv_hostname \"Alpha;Bravo\"\n"
                                   "seta rconPassword \"secret\"\n"
                                   "set sv_maxclients 8\n"
                                   "set bot_minplayers 2\n"
                                   "map \"dm/mohdm1\"\n"));
    }
    QVERIFY(server.start({QStringLiteral("+exec"), execName, QStringLiteral("+set"), QStringLiteral("net_port"),
                          QStringLiteral("12203"), QStringLiteral("+set"), QStringLiteral("dedicated"),
                          QStringLiteral("2")}));

    // Each waitForLine uses up the lines before its match, so the waits have to follow the order
    // of the output: first the command line, then the message about the file.
    QVERIFY(server.waitForLine("Command line: +exec " + execName.toUtf8() + " +set net_port 12203 +set dedicated 2"));
    QVERIFY(server.waitForLine(message));
    const QList<QByteArray> block = server.status();
    QVERIFY(!block.isEmpty());
    QCOMPARE(block.first(), answer);
    if (answer.startsWith("map: "))
        QCOMPARE(botCount(block), 2);
    server.sendLine("sv_hostname");
    QVERIFY(server.waitForLine("\"sv_hostname\" is:\"" + hostname + '"'));
    QVERIFY(server.quit());
    // The first record line of a run holds the arguments joined with |, which keeps their borders
    // visible; the printed command line above joins them with blanks.
    QCOMPARE(fileLines(server.path(QStringLiteral("record.txt"))).value(0),
             "argv: +exec|" + execName.toUtf8() + "|+set|net_port|12203|+set|dedicated|2");
}

// STANDIN_EXEC_DELAY_MS: the command line's file is read that much after the start, so what stands in it
// by then counts; an exec typed later is not delayed.
void TestStandinServer::execDelayReadsTheFileLate()
{
    // Long enough to replace the file between the message below and the moment it is read, and
    // still well under kWait, so waiting for the execing line does not run out.
    StandinRun server({{QStringLiteral("STANDIN_EXEC_DELAY_MS"), QStringLiteral("5000")},
                       {QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.write(QStringLiteral("main/late.cfg"), "set sv_hostname \"Written first\"\n"));
    QVERIFY(server.start({QStringLiteral("+exec"), QStringLiteral("late.cfg")}));
    QVERIFY(server.waitForLine("waiting 5000 ms before reading late.cfg"));
    // The message has been seen, so the server is inside its delay and has not read the file. From
    // here on only the new text can count.
    QVERIFY(server.write(QStringLiteral("main/late.cfg"), "set sv_hostname \"Written later\"\n"));
    QVERIFY(server.waitForLine("execing late.cfg"));
    // The first run of the file is already reported, so this one runs it a second time. That
    // accounts for the count of 2 at the end: once from the command line, once from the console.
    server.sendLine("exec late.cfg");
    server.sendLine("sv_hostname");
    QVERIFY(server.waitForLine("\"sv_hostname\" is:\"Written later\""));
    QVERIFY(server.quit());
    const QList<QByteArray> record = fileLines(server.path(QStringLiteral("record.txt")));
    QVERIFY(!record.contains("set sv_hostname \"Written first\""));
    QCOMPARE(record.count("set sv_hostname \"Written later\""), 2);
}

void TestStandinServer::commandSplitting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("pieceAt"); // the line leaves in two writes cut here; -1 for one write
    // The commands as they should appear in the record, without the argv line; for rows that do
    // not quit, the test adds the sync and the quit itself.
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("quits");

    const QByteArray shutdown("----- Server Shutdown (Server quit) -----");
    QTest::newRow("quoted ; stays in the chat line")
        << QByteArray("say \"a;quit\"") << -1 << QList<QByteArray>{"say \"a;quit\""} << QByteArray("console: a;quit")
        << false;
    QTest::newRow("bare ; adds a command")
        << QByteArray("say a;quit") << -1 << QList<QByteArray>{"say a", "quit"} << QByteArray("console: a") << true;
    // The quote after x closes the value, so the semicolon stands outside quotes and ends the
    // command. What is left is quit with a lone quote behind it, which must still be run as quit.
    QTest::newRow("quote in a value closes the quoting")
        << QByteArray("set sv_hostname \"x\";quit\"") << -1 << QList<QByteArray>{"set sv_hostname \"x\"", "quit\""}
        << shutdown << true;
    // After // nothing is looked at any more, so the semicolon does not split and the quit is
    // never run, yet the record keeps the line whole.
    QTest::newRow("comment hides ;") << QByteArray("say hi // ;quit") << -1 << QList<QByteArray>{"say hi // ;quit"}
                                     << QByteArray("console: hi") << false;
    QTest::newRow("chat keeps inner quotes")
        << QByteArray("say hello \"a;b\" world") << -1 << QList<QByteArray>{"say hello \"a;b\" world"}
        << QByteArray("console: hello \"a;b\" world") << false;
    QTest::newRow("carriage return tolerated")
        << QByteArray("say crlf\r") << -1 << QList<QByteArray>{"say crlf"} << QByteArray("console: crlf") << false;
    // A cut at 7 sends "say par" first and "tial;quit" later. The server has to hold the first
    // part until the line end comes, and split only then.
    QTest::newRow("line in two pieces") << QByteArray("say partial;quit") << 7
                                        << QList<QByteArray>{"say partial", "quit"} << QByteArray("console: partial")
                                        << true;
    QTest::newRow("unknown command") << QByteArray("frobnicate now") << -1 << QList<QByteArray>{"frobnicate now"}
                                     << QByteArray("Unknown command \"frobnicate\"") << false;
}

void TestStandinServer::commandSplitting()
{
    QFETCH(QByteArray, line);
    QFETCH(int, pieceAt);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QByteArray, output);
    QFETCH(bool, quits);

    StandinRun server({{QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.start());
    if (pieceAt >= 0) {
        // Sent without a line end, so the server gets bytes that do not make a command yet.
        server.send(line.left(pieceAt));
        // Pushes the buffered bytes into the pipe. Without it the count of unread bytes could be
        // zero because nothing had been sent, and both parts might arrive together.
        QVERIFY(server.process.waitForBytesWritten(kWait));
        // The server has taken the first piece on its own before the rest is sent.
        QTRY_COMPARE_WITH_TIMEOUT(unreadInput(server.process), 0, kWait);
        server.send(line.mid(pieceAt) + '\n');
    } else {
        server.sendLine(line);
    }

    // The line itself ends the server here, so a sync would get no echo. The output is read after
    // the exit, which works because waitUntil reads once more before it looks at the process
    // state.
    if (quits) {
        QVERIFY(server.process.waitForFinished(kWait));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), 0);
        QVERIFY(server.waitForLine(output));
    } else {
        QVERIFY(server.waitForLine(output));
        QVERIFY(server.sync());
        QVERIFY(server.quit());
        commands << "say sync-marker"
                 << "quit";
    }
    // The argv line at the front is skipped; the rest has to match exactly, so a command that was
    // split wrongly or run twice is noticed.
    QCOMPARE(fileLines(server.path(QStringLiteral("record.txt"))).mid(1), commands);
}

void TestStandinServer::clientKick_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("message");
    // The first three characters of each status line, blanks included. Clients keep their numbers
    // when another one leaves: without client 0, the others are still 1 and 2.
    QTest::addColumn<QList<QByteArray>>("left"); // client numbers after the kick

    QTest::newRow("human") << QByteArray("clientkick 0") << QByteArray("Kessler was kicked")
                           << QList<QByteArray>{"  1", "  2"};
    QTest::newRow("bot") << QByteArray("clientkick 1") << QByteArray("Bot_Sarge was kicked")
                         << QList<QByteArray>{"  0", "  2"};
    QTest::newRow("name with ;") << QByteArray("clientkick 2") << QByteArray("Bad;Name:\"x was kicked")
                                 << QList<QByteArray>{"  0", "  1"};
    QTest::newRow("free slot") << QByteArray("clientkick 5") << QByteArray("Client 5 is not active")
                               << QList<QByteArray>{"  0", "  1", "  2"};
    // With 16 slots the numbers run from 0 to 15, so 16 is the first that cannot exist. Number 5
    // in the row above is a valid slot that nobody holds, and gets another message.
    QTest::newRow("beyond sv_maxclients")
        << QByteArray("clientkick 16") << QByteArray("Bad client slot: 16") << QList<QByteArray>{"  0", "  1", "  2"};
    QTest::newRow("not a number") << QByteArray("clientkick one") << QByteArray("Bad slot number: one")
                                  << QList<QByteArray>{"  0", "  1", "  2"};
}

void TestStandinServer::clientKick()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, message);
    QFETCH(QList<QByteArray>, left);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    // The number of slots is set explicitly because the row that kicks client 16 depends on it.
    QVERIFY(server.start({QStringLiteral("+set"), QStringLiteral("sv_maxclients"), QStringLiteral("16"),
                          QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));
    server.sendLine(command);
    // Using up the lines to this message also means that the kick is done before the status is
    // asked for.
    QVERIFY(server.waitForLine(message));

    QList<QByteArray> numbers;
    for (const QByteArray &line : clientLines(server.status()))
        numbers << line.left(3);
    QCOMPARE(numbers, left);
    QVERIFY(server.quit());
}

void TestStandinServer::joinAfterKick_data()
{
    // Name and address with a tab between them, as in the roster but without score and ping.
    QTest::addColumn<QString>("newcomer");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QList<QByteArray>>("clients"); // number, name and address of each status line

    const QString innocent = QStringLiteral("Innocent\t192.0.2.77:12203");
    QTest::newRow("takes the kicked client's slot")
        << innocent << QList<QByteArray>{"clientkick 0"}
        << QList<QByteArray>{"  0 Innocent 192.0.2.77:12203", "  1 Bot_Sarge bot",
                             "  2 Bad;Name:\"x 198.51.100.7:27960"};
    // The freed number is the highest one in use, and the newcomer gets it as well.
    QTest::newRow("slot above free ones")
        << innocent << QList<QByteArray>{"clientkick 2"}
        << QList<QByteArray>{"  0 Kessler 192.0.2.15:12203", "  1 Bot_Sarge bot", "  2 Innocent 192.0.2.77:12203"};
    // The first kick lets the newcomer in at slot 0. The second finds nobody left to join, so slot
    // 2 stays empty and two clients remain.
    QTest::newRow("joins once") << innocent << QList<QByteArray>{"clientkick 0", "clientkick 2"}
                                << QList<QByteArray>{"  0 Innocent 192.0.2.77:12203", "  1 Bot_Sarge bot"};
    // Nobody is in slot 5, so nobody is kicked, and only a real kick may bring the newcomer in.
    QTest::newRow("kick of a free slot lets nobody in")
        << innocent << QList<QByteArray>{"clientkick 5"}
        << QList<QByteArray>{"  0 Kessler 192.0.2.15:12203", "  1 Bot_Sarge bot",
                             "  2 Bad;Name:\"x 198.51.100.7:27960"};
    QTest::newRow("without an address the switch is ignored")
        << QStringLiteral("Innocent") << QList<QByteArray>{"clientkick 0"}
        << QList<QByteArray>{"  1 Bot_Sarge bot", "  2 Bad;Name:\"x 198.51.100.7:27960"};
}

void TestStandinServer::joinAfterKick()
{
    QFETCH(QString, newcomer);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QList<QByteArray>, clients);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")},
                       {QStringLiteral("STANDIN_JOIN_AFTER_KICK"), newcomer}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));
    for (const QByteArray &command : commands)
        server.sendLine(command);
    // The number of messages differs between the rows, so the test waits for an echo behind all
    // the kicks instead of for each message.
    QVERIFY(server.sync());

    QList<QByteArray> seen;
    for (const QByteArray &line : clientLines(server.status())) {
        QCOMPARE(line.size(), 72);
        // Takes the number from 0 to 2, the name from 15 to 30 and the address from 39 to 59.
        // Score and ping are left out, as the newcomer is given without them.
        seen << line.left(3) + ' ' + line.mid(15, 16).trimmed() + ' ' + line.mid(39, 21).trimmed();
    }
    QCOMPARE(seen, clients);
    QVERIFY(server.quit());
}

void TestStandinServer::shortStatus_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QList<bool>>("cut"); // for three answers in a row: is the first client line cut short
    QTest::addColumn<int>("kickBefore");  // the answer before which client 2 is kicked; -1: none

    // Answers are counted from one in the switch and from zero in the list, so "2" leaves entry 0
    // whole and cuts entries 1 and 2.
    QTest::newRow("from the second answer on") << QStringLiteral("2") << QList<bool>{false, true, true} << -1;
    QTest::newRow("from the first") << QStringLiteral("1") << QList<bool>{true, true, true} << -1;
    QTest::newRow("0 is ignored") << QStringLiteral("0") << QList<bool>{false, false, false} << -1;
    QTest::newRow("fraction is ignored") << QStringLiteral("1.5") << QList<bool>{false, false, false} << -1;
    QTest::newRow("not a number") << QStringLiteral("two") << QList<bool>{false, false, false} << -1;
    // The word in place of a number ties the start to a kick: the answer before the kick is whole,
    // and each one after it is cut. The row below shows that without a kick nothing is cut.
    QTest::newRow("after the first kick") << QStringLiteral("kick") << QList<bool>{false, true, true} << 1;
    QTest::newRow("no kick, never") << QStringLiteral("kick") << QList<bool>{false, false, false} << -1;
}

void TestStandinServer::shortStatus()
{
    QFETCH(QString, from);
    QFETCH(QList<bool>, cut);
    QFETCH(int, kickBefore);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")},
                       {QStringLiteral("STANDIN_SHORT_STATUS_FROM"), from}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));

    for (int answer = 0; answer < cut.size(); ++answer) {
        // Client 2 is the one kicked, so the first client line still belongs to client 0 and can
        // be compared in each round.
        if (answer == kickBefore)
            server.sendLine("clientkick 2");
        const QList<QByteArray> block = server.status();
        const QList<QByteArray> clients = clientLines(block);
        // Three clients before the kick and two from then on. This comparison also has to stand
        // before the use of clients[0], since it leaves the test when the list is too short.
        QCOMPARE(clients.size(), kickBefore >= 0 && answer >= kickBefore ? 2 : 3);
        // Only the first client line breaks off, and it keeps its start; the block still ends as usual.
        QCOMPARE(clients[0].size(), cut[answer] ? 20 : 72);
        // These 19 characters are all in front of the cut at 20, so the start of the line must be
        // the same whether it was cut or not.
        QVERIFY(clients[0].startsWith("  0     7   48 Kess"));
        for (qsizetype other = 1; other < clients.size(); ++other)
            QCOMPARE(clients[other].size(), 72);
        QVERIFY(block.last().isEmpty());
    }
    QVERIFY(server.quit());
}

void TestStandinServer::botMinPlayers_data()
{
    QTest::addColumn<int>("maxClients");
    QTest::addColumn<int>("minPlayers");
    QTest::addColumn<int>("bots");
    QTest::addColumn<int>("laterMinPlayers"); // set while the map runs
    QTest::addColumn<int>("laterBots");

    // The roster holds two humans.
    QTest::newRow("fills up to the minimum") << 8 << 5 << 3 << 2 << 0;
    // Two humans are more than the minimum of 1, so no bot is added and nobody is removed. Raising
    // it to 4 later adds 4 - 2 = 2 bots.
    QTest::newRow("humans already enough") << 8 << 1 << 0 << 4 << 2;
    // The minimum of 10 cannot be met with 4 slots, so 4 - 2 = 2 bots fill them. With a minimum of
    // 3 below the cap, 3 - 2 = 1 is left.
    QTest::newRow("capped by sv_maxclients") << 4 << 10 << 2 << 3 << 1;
}

void TestStandinServer::botMinPlayers()
{
    QFETCH(int, maxClients);
    QFETCH(int, minPlayers);
    QFETCH(int, bots);
    QFETCH(int, laterMinPlayers);
    QFETCH(int, laterBots);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), "Kessler\t192.0.2.15:12203\t7\t48\n"
                                                       "Moreau\t203.0.113.9:12203\t1\t80\n"));
    // Both settings come before +map, so they are already in force when the map starts.
    QVERIFY(server.start({QStringLiteral("+set"), QStringLiteral("sv_maxclients"), QString::number(maxClients),
                          QStringLiteral("+set"), QStringLiteral("bot_minplayers"), QString::number(minPlayers),
                          QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));
    QList<QByteArray> block = server.status();
    QCOMPARE(botCount(block), bots);
    QCOMPARE(clientLines(block).size(), 2 + bots);

    // Changed without loading the map again: the next status must already show the new number of
    // bots, whether it grew or shrank.
    server.sendLine("set bot_minplayers " + QByteArray::number(laterMinPlayers));
    block = server.status();
    QCOMPARE(botCount(block), laterBots);
    QCOMPARE(clientLines(block).size(), 2 + laterBots);
    QVERIFY(server.quit());
}

void TestStandinServer::faultSwitches_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    // Picks the branch in the test below; a text that no branch names is treated as the flood
    // case.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("exit at once") << QStringLiteral("STANDIN_EXIT_AT_ONCE") << QStringLiteral("1")
                                  << QStringLiteral("exit 1");
    QTest::newRow("exit after") << QStringLiteral("STANDIN_EXIT_AFTER") << QStringLiteral("1")
                                << QStringLiteral("exit 0");
    QTest::newRow("crash after") << QStringLiteral("STANDIN_CRASH_AFTER") << QStringLiteral("1")
                                 << QStringLiteral("crash");
    QTest::newRow("ignore quit") << QStringLiteral("STANDIN_IGNORE_QUIT") << QStringLiteral("1")
                                 << QStringLiteral("survives quit");
    // Closed before the first console line is read, so what follows has nowhere to go.
    QTest::newRow("close output") << QStringLiteral("STANDIN_CLOSE_OUTPUT_AFTER") << QStringLiteral("0")
                                  << QStringLiteral("output ends");
    // Far more than a Linux pipe holds by default, 64 KiB, so the server can get through its
    // output only while the test keeps reading it.
    QTest::newRow("flood") << QStringLiteral("STANDIN_FLOOD_BYTES") << QStringLiteral("300000")
                           << QStringLiteral("answers after flood");
}

void TestStandinServer::faultSwitches()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, outcome);

    StandinRun server({{variable, value}, {QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));

    if (outcome == QLatin1String("exit 1") || outcome == QLatin1String("exit 0")) {
        QVERIFY(server.process.waitForFinished(kWait));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), outcome == QLatin1String("exit 1") ? 1 : 0);
        // Leaving at once means the command line never ran.
        const QList<QByteArray> record = fileLines(server.path(QStringLiteral("record.txt")));
        // The record tells the two exits apart: exit 1 happens before the command line is run, so
        // the map command is missing, while exit 0 comes after it.
        QCOMPARE(record.contains("map dm/mohdm1"), outcome == QLatin1String("exit 0"));
    } else if (outcome == QLatin1String("crash")) {
        QVERIFY(server.process.waitForFinished(kWait));
        // QProcess reports CrashExit when a process is ended by a signal, so an ordinary exit with
        // an error code would not pass here.
        QCOMPARE(server.process.exitStatus(), QProcess::CrashExit);
    } else if (outcome == QLatin1String("survives quit")) {
        server.sendLine("quit");
        // The echo shows that the server went on reading its console after the quit. The process
        // is left running on purpose, and the destructor of StandinRun ends it.
        QVERIFY(server.sync());
        QCOMPARE(server.process.state(), QProcess::Running);
    } else if (outcome == QLatin1String("output ends")) {
        server.sendLine("say after-close");
        // sync() cannot be used here, as no echo can come back. The exit and the record are the
        // only signs left that the console input was still read.
        QVERIFY(server.quit());
        // Printed before the output was closed, so it must be there. The wait works after the exit
        // because the output was kept in the pipe and in QProcess.
        QVERIFY(server.waitForLine("Command line: +map dm/mohdm1"));
        QVERIFY(!server.lines.contains("console: after-close"));
        QCOMPARE(fileLines(server.path(QStringLiteral("record.txt"))).mid(1),
                 (QList<QByteArray>{"map dm/mohdm1", "say after-close", "quit"}));
    } else {
        const QList<QByteArray> block = server.status();
        // Checked after status() has returned, so the output up to the answer has been read, and
        // that includes the flood that came before it.
        QVERIFY(server.bytes.size() > 300000);
        QCOMPARE(block.value(0), QByteArray("map: dm/mohdm1"));
        QVERIFY(server.quit());
    }
}

void TestStandinServer::getStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Info>("info"); // net_port aside, which is the run's own
    QTest::addColumn<QList<QByteArray>>("players");

    const QStringList map{QStringLiteral("+map"), QStringLiteral("dm/mohdm1")};
    // Score, ping and quoted name, in the order of the client numbers. The quote inside the last
    // name is not escaped, so such a line cannot be split at quotes alone.
    const QList<QByteArray> everybody{"7 48 \"Kessler\"", "3 0 \"Bot_Sarge\"", "-2 112 \"Bad;Name:\"x\""};
    // Each +set is a single argument here, with its blanks inside, and the host name is expected
    // to keep the blank.
    QTest::newRow("players on a map")
        << QStringList{QStringLiteral("+set sv_hostname Yrl Test"), QStringLiteral("+set g_gametype 3")} + map
        << QByteArray("getstatus")
        << Info{{"sv_hostname", "Yrl Test"}, {"mapname", "dm/mohdm1"}, {"g_gametype", "3"}, {"sv_maxclients", "16"}}
        << everybody;
    // The roster is there, but without a map nobody is playing, so the list of players is empty
    // and so is the map name, while the other keys keep their defaults.
    QTest::newRow("before a map") << QStringList() << QByteArray("getstatus")
                                  << Info{{"sv_hostname", "noname"},
                                          {"mapname", ""},
                                          {"g_gametype", "1"},
                                          {"sv_maxclients", "16"}}
                                  << QList<QByteArray>();
    QTest::newRow("challenge comes back") << map << QByteArray("getstatus 4711")
                                          << Info{{"sv_hostname", "noname"},
                                                  {"mapname", "dm/mohdm1"},
                                                  {"g_gametype", "1"},
                                                  {"sv_maxclients", "16"},
                                                  {"challenge", "4711"}}
                                          << everybody;
    // A backslash separates keys and values in the info string, so one inside a value would shift
    // all pairs after it. It is expected to come out as a question mark.
    QTest::newRow("backslash in a value cannot add a key")
        << QStringList{QStringLiteral("+set sv_hostname a\\evil\\b")} + map << QByteArray("getstatus")
        << Info{{"sv_hostname", "a?evil?b"}, {"mapname", "dm/mohdm1"}, {"g_gametype", "1"}, {"sv_maxclients", "16"}}
        << everybody;
    // Two slots hold the first two of the three clients in the roster. The request also ends in a
    // line end here, which must make no difference.
    QTest::newRow("only the clients in the slots")
        << QStringList{QStringLiteral("+set sv_maxclients 2")} + map << QByteArray("getstatus\n")
        << Info{{"sv_hostname", "noname"}, {"mapname", "dm/mohdm1"}, {"g_gametype", "1"}, {"sv_maxclients", "2"}}
        << everybody.mid(0, 2);
}

void TestStandinServer::getStatus()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, text);
    QFETCH(Info, info);
    QFETCH(QList<QByteArray>, players);

    StandinRun server(remoteEnvironment());
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    // No password is set in this test: getstatus is answered without one.
    QVERIFY(server.startListening(args));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request(text)));
    QVERIFY(client.waitFor([&] { return !client.received.isEmpty(); }));

    const QByteArray answer = client.received.first();
    const QByteArray head = answerHead("statusResponse");
    QVERIFY2(answer.startsWith(head), answer.constData());
    QVERIFY(answer.endsWith('\n'));
    // Behind the head, the first line is the info string and each further one a player. The text
    // ends in a line end, so the split leaves an empty last part that has to go.
    QList<QByteArray> lines = answer.mid(head.size()).split('\n');
    lines.removeLast(); // after the last line end

    const QList<QByteArray> fields = lines.value(0).split('\\');
    QCOMPARE(fields.value(0), QByteArray()); // the string starts with a backslash
    // The leading backslash gives one empty field in front of the pairs, so a complete string has
    // an odd number of fields: two pairs give 1 + 4 = 5. An even number means a key without a
    // value.
    QCOMPARE(fields.size() % 2, 1);
    Info seen;
    for (qsizetype i = 1; i + 1 < fields.size(); i += 2)
        seen.insert(fields[i], fields[i + 1]);
    // The port is picked at run time, so the table cannot hold it. The maps are compared as a
    // whole, so an unexpected key fails as much as a missing one.
    info.insert("net_port", QByteArray::number(server.port));
    QCOMPARE(seen, info);
    QCOMPARE(lines.mid(1), players);
    // Where the players connect from stays on the server.
    for (const char *address : {"192.0.2.15", "198.51.100.7", "27960"})
        QVERIFY(!answer.contains(address));

    // One datagram, nothing else.
    QList<QByteArray> before;
    // The answer was only copied above and is still in `received`, so `before` must hold exactly
    // that one datagram.
    QVERIFY(client.fence(server.port, before));
    QCOMPARE(before, QList<QByteArray>{answer});
    QVERIFY(server.quit());
}

// Tests must never make the stand-in reachable from elsewhere: it listens on the loopback unless told.
void TestStandinServer::listensOnLoopback()
{
    StandinRun server(remoteEnvironment());
    QVERIFY(server.startListening({}));

    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        QSKIP("/proc/net/udp cannot be read here");
    // The table shows ports as four upper-case hex digits after a colon: 12203 would be :2FAB. The
    // colon is part of the search, so digits of the address cannot be taken for the port.
    const QByteArray port = ':' + QByteArray::number(server.port, 16).toUpper().rightJustified(4, '0');
    QList<QByteArray> addresses;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // The columns are padded with differing numbers of blanks, and simplified() brings them
        // down to one each. Column 1 is the local address with its port.
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() > 1 && columns[1].endsWith(port))
            addresses << columns[1].chopped(port.size());
    }
    QCOMPARE(addresses.size(), 1);
    QVERIFY2(addresses.first() == "0100007F" || addresses.first() == "7F000001", addresses.first().constData());
    QVERIFY(server.quit());
}

void TestStandinServer::rconStatus_data()
{
    QTest::addColumn<QByteArray>("password"); // the server's
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("chunk"); // STANDIN_RCON_CHUNK; empty: the usual size, the answer in one piece

    QTest::newRow("quoted password") << kPassword << "rcon \"" + kPassword + "\" status" << QString();
    QTest::newRow("password as a bare word") << kPassword << "rcon " + kPassword + " status" << QString();
    QTest::newRow("trailing line end") << kPassword << "rcon " + kPassword + " status\n" << QString();
    QTest::newRow("password with a blank")
        << QByteArray("two words") << QByteArray("rcon \"two words\" status") << QString();
    // The limit counts bytes of text in a piece, without the header. Three client lines of 72
    // characters alone make more than two pieces of 100.
    QTest::newRow("cut at 100 bytes") << kPassword << "rcon " + kPassword + " status" << QStringLiteral("100");
    QTest::newRow("cut at 16 bytes") << kPassword << "rcon " + kPassword + " status" << QStringLiteral("16");
}

void TestStandinServer::rconStatus()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, text);
    QFETCH(QString, chunk);

    QMap<QString, QString> more;
    if (!chunk.isEmpty())
        more.insert(QStringLiteral("STANDIN_RCON_CHUNK"), chunk);
    StandinRun server(remoteEnvironment(more));
    QVERIFY(startWithPassword(server, password));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request(text)));

    // The answer goes to standard output as ever, and the same text to the sender.
    const QList<QByteArray> block = server.statusBlock();
    QCOMPARE(block.value(0), QByteArray("map: dm/mohdm1"));
    QCOMPARE(clientLines(block).size(), 3);
    // join() puts line ends only between the lines. The last line of the block is empty, so the
    // join already ends the last client line, and the added one ends the empty line.
    const QByteArray whole = block.join('\n') + '\n';

    QList<QByteArray> pieces;
    // The number of pieces depends on the cut, so the test does not count arrivals but takes all
    // that came before the fence's answer.
    QVERIFY(client.fence(server.port, pieces));
    QByteArray joined;
    const QByteArray head = answerHead("print");
    for (const QByteArray &piece : pieces) {
        QVERIFY2(piece.startsWith(head), piece.constData()); // every piece carries the whole header
        if (!chunk.isEmpty())
            QVERIFY(piece.size() - head.size() <= chunk.toInt());
        joined += piece.mid(head.size());
    }
    // Joined in order of arrival without their headers, the pieces must give exactly the console's
    // text, with nothing lost, doubled or swapped at the cuts.
    QCOMPARE(joined, whole);
    if (chunk.isEmpty())
        QCOMPARE(pieces.size(), 1);
    else
        QVERIFY2(pieces.size() >= 3, QByteArray::number(pieces.size()).constData());

    QCOMPARE(server.status(), block);
    QVERIFY(server.quit());
    // A command from the remote console is recorded with "rcon: " in front, so it can be told from
    // the same command typed on the console a moment later.
    QCOMPARE(recordAfterStart(server), (QList<QByteArray>{"rcon: status", "status", "quit"}));
}

void TestStandinServer::rconCommands_data()
{
    QTest::addColumn<QByteArray>("password"); // the server's
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("answer");          // the text after "print\n"
    QTest::addColumn<QList<QByteArray>>("recorded"); // the commands that ran
    QTest::addColumn<bool>("quits");

    const QByteArray rcon = "rcon " + kPassword + ' ';
    const QByteArray bad("Bad rconpassword.\n");
    const QByteArray unset("No rconpassword set on the server.\n");
    QTest::newRow("say") << kPassword << rcon + "say hello there" << QByteArray("console: hello there\n")
                         << QList<QByteArray>{"rcon: say hello there"} << false;
    QTest::newRow("kick") << kPassword << rcon + "clientkick 1" << QByteArray("Bot_Sarge was kicked\n")
                          << QList<QByteArray>{"rcon: clientkick 1"} << false;
    QTest::newRow("cvar asked") << kPassword << rcon + "bot_minplayers" << QByteArray("\"bot_minplayers\" is:\"0\"\n")
                                << QList<QByteArray>{"rcon: bot_minplayers"} << false;
    // A command that prints nothing is still answered, with a print datagram that has no text
    // behind its head, so the sender learns that it was taken.
    QTest::newRow("set says nothing") << kPassword << rcon + "set bot_minplayers 0" << QByteArray()
                                      << QList<QByteArray>{"rcon: set bot_minplayers 0"} << false;
    QTest::newRow("map") << kPassword << rcon + "map dm/mohdm2"
                         << QByteArray("------ Server Initialization ------\nServer: dm/mohdm2\n==== InitGame ====\n"
                                       "Loading map maps/dm/mohdm2.bsp\n-----------------------------------\n")
                         << QList<QByteArray>{"rcon: map dm/mohdm2"} << false;
    QTest::newRow("unknown command") << kPassword << rcon + "frobnicate now"
                                     << QByteArray("Unknown command \"frobnicate\"\n")
                                     << QList<QByteArray>{"rcon: frobnicate now"} << false;
    // The answer has to be sent although the command ends the server; the test reads it only after
    // the exit.
    QTest::newRow("quit") << kPassword << rcon + "quit" << QByteArray("----- Server Shutdown (Server quit) -----\n")
                          << QList<QByteArray>{"rcon: quit"} << true;

    QTest::newRow("wrong password") << kPassword << QByteArray("rcon wrong-guess say hi") << bad << QList<QByteArray>()
                                    << false;
    QTest::newRow("password of another case")
        << kPassword << "rcon " + kPassword.toUpper() + " say hi" << bad << QList<QByteArray>() << false;
    QTest::newRow("no password") << kPassword << QByteArray("rcon") << bad << QList<QByteArray>() << false;
    // The request matches the server's password, as both are empty, but with no password set
    // nothing may be run at all. The answer says so instead of calling the password wrong.
    QTest::newRow("no rconPassword set") << QByteArray() << QByteArray("rcon \"\" say hi") << unset
                                         << QList<QByteArray>() << false;
    QTest::newRow("no rconPassword set, a guess")
        << QByteArray() << QByteArray("rcon secret say hi") << unset << QList<QByteArray>() << false;

    // However the request is dressed, it runs one command at most, cut as a console line is cut.
    QTest::newRow("bare ; ends the command")
        << kPassword << rcon + "say a;quit" << QByteArray("console: a\n") << QList<QByteArray>{"rcon: say a"} << false;
    // The text behind the line end must not be run as a second command, nor be held for a later
    // request.
    QTest::newRow("line break ends the command")
        << kPassword << rcon + "say a\nquit" << QByteArray("console: a\n") << QList<QByteArray>{"rcon: say a"} << false;
    QTest::newRow("carriage return ends the command")
        << kPassword << rcon + "say a\rquit\r\n"
        << QByteArray("console: a\n") << QList<QByteArray>{"rcon: say a"} << false;
    QTest::newRow("quoted ; stays in the chat line")
        << kPassword << rcon + "say \"a;quit\"" << QByteArray("console: a;quit\n")
        << QList<QByteArray>{"rcon: say \"a;quit\""} << false;
    QTest::newRow("comment hides ;") << kPassword << rcon + "say hi // ;quit" << QByteArray("console: hi\n")
                                     << QList<QByteArray>{"rcon: say hi // ;quit"} << false;
    // The password is taken up to the next blank, so the semicolon and the word behind it belong
    // to it and make it wrong. Nothing after the semicolon is run.
    QTest::newRow("; in the password is part of it")
        << kPassword << "rcon " + kPassword + ";quit say hi" << bad << QList<QByteArray>() << false;
    // The request ends at the line break, which falls inside the quoted password, so no command is
    // left. The expected answer is an empty print and not the refusal, and nothing is recorded.
    QTest::newRow("line break in the password")
        << kPassword << "rcon \"" + kPassword + "\nquit\" say hi" << QByteArray() << QList<QByteArray>() << false;
    // The length of 10 is given because the literal would otherwise end at its NUL: 5 characters
    // before it, the NUL itself and 4 after it.
    QTest::newRow("NUL ends the request") << kPassword << rcon + QByteArray("say a\0quit", 10)
                                          << QByteArray("console: a\n") << QList<QByteArray>{"rcon: say a"} << false;
}

void TestStandinServer::rconCommands()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, answer);
    QFETCH(QList<QByteArray>, recorded);
    QFETCH(bool, quits);

    StandinRun server(remoteEnvironment());
    QVERIFY(startWithPassword(server, password));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request(text)));
    // Has to be taken here: the sync and the quit are added to `recorded` further down, after
    // which the list is never empty for rows that do not quit.
    const bool ran = !recorded.isEmpty();

    if (quits) {
        QVERIFY(server.process.waitForFinished(kWait));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), 0);
        // The answer left before the server did.
        client.drain();
        QCOMPARE(client.received, QList<QByteArray>{printAnswer(answer)});
    } else {
        QList<QByteArray> before;
        QVERIFY(client.fence(server.port, before));
        // One request, one datagram: the comparison also fails if the command were answered twice
        // or the answer came in pieces.
        QCOMPARE(before, QList<QByteArray>{printAnswer(answer)});
        QVERIFY(server.sync());
        QVERIFY(server.quit());
        recorded << "say sync-marker"
                 << "quit";
    }
    // What a command printed went to standard output too; a refusal is for the sender only.
    for (const QByteArray &line : answer.split('\n')) {
        // The split leaves an empty part behind the last line end, which is skipped. `lines` is
        // searched as a whole here, since the sync above has already used up the command's output.
        if (!line.isEmpty() && ran)
            QVERIFY2(server.waitUntil([&] { return server.lines.contains(line); }), line.constData());
    }
    // The record shows the command only, never the password that came with it.
    QCOMPARE(recordAfterStart(server), recorded);
}

void TestStandinServer::rconRateLimit_data()
{
    QTest::addColumn<QString>("interval"); // STANDIN_RCON_RATE_MS; empty: the usual 500 ms
    QTest::addColumn<bool>("otherPort");   // the second command comes from another port of the same host
    QTest::addColumn<bool>("secondRuns");

    QTest::newRow("second at once is dropped") << QString() << false << false;
    // The limit goes by the sender's host and not by its port, so a second socket on the loopback
    // shares it with the first.
    QTest::newRow("from another port too") << QString() << true << false;
    QTest::newRow("limit off") << QStringLiteral("0") << false << true;
}

void TestStandinServer::rconRateLimit()
{
    QFETCH(QString, interval);
    QFETCH(bool, otherPort);
    QFETCH(bool, secondRuns);

    QMap<QString, QString> more;
    if (!interval.isEmpty())
        more.insert(QStringLiteral("STANDIN_RCON_RATE_MS"), interval);
    StandinRun server(remoteEnvironment(more));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient first;
    UdpClient another;
    // Only a name for the client that sends the second command; both sockets are opened either
    // way, which keeps the test the same for all rows.
    UdpClient &second = otherPort ? another : first;
    QVERIFY(first.isOpen() && another.isOpen());

    const QByteArray rcon = "rcon " + kPassword + ' ';
    QVERIFY(first.send(server.port, request(rcon + "say first")));
    QVERIFY(second.send(server.port, request(rcon + "say second")));
    // Looks without taking anything out, so when both commands come from the same client, this
    // answer is still in front of the fence below.
    QVERIFY(first.waitFor([&] { return first.received.contains(printAnswer("console: first\n")); }));

    // The getstatus sent after both is answered; had the second command been answered, that came before.
    QList<QByteArray> before;
    // The fence is a getstatus sent right after the rcon commands, and it is answered, so the
    // limit does not apply to that kind of request.
    QVERIFY(second.fence(server.port, before));
    QList<QByteArray> expected;
    // A fence sees only the datagrams of its own client. When the second command came from the
    // other socket, the first answer went to `first` and is checked there.
    if (!otherPort)
        expected << printAnswer("console: first\n");
    if (secondRuns)
        expected << printAnswer("console: second\n");
    QCOMPARE(before, expected);
    if (otherPort) {
        first.drain();
        QCOMPARE(first.received, QList<QByteArray>{printAnswer("console: first\n")});
    }
    QVERIFY(server.sync());
    // No answer alone could also mean that the command ran silently, so the console output is
    // checked as well.
    QCOMPARE(server.lines.contains("console: second"), secondRuns);

    // The limit is a pause, not a ban: asked again and again, the command runs once the pause is over.
    // Dropped requests do not lengthen it.
    second.received.clear();
    // The condition sends a request each time nothing has arrived yet, and is asked at least every
    // 50 ms, so the request is repeated until the pause is over.
    QVERIFY(second.waitFor(
        [&] {
            if (!second.received.isEmpty())
                return true;
            second.send(server.port, request(rcon + "say later"));
            return false;
        },
        50));
    QCOMPARE(second.received.first(), printAnswer("console: later\n"));
    QVERIFY(server.quit());
    const QList<QByteArray> record = recordAfterStart(server);
    QList<QByteArray> ran{"rcon: say first"};
    if (secondRuns)
        ran << "rcon: say second";
    QCOMPARE(record.mid(0, ran.size()), ran);
    // The request was sent several times when there was a pause to sit out, but dropped requests
    // must leave no trace, so the command is recorded once.
    QCOMPARE(record.count("rcon: say later"), 1);
}

void TestStandinServer::dialects_data()
{
    QTest::addColumn<bool>("noMarker"); // the server speaks the sibling engines' dialect
    QTest::addColumn<bool>("marked");   // the request carries the 0x02 byte
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("answer"); // the whole answer's start; empty: no answer

    const QByteArray say = "rcon " + kPassword + " say hi";
    const QByteArray ff(4, '\xff');
    // The escape for the marker byte may stand directly before these words because p and s are no
    // hex digits; a letter from a to f would be read as part of it.
    QTest::newRow("usual, rcon") << false << true << say << ff + "\x01print\nconsole: hi\n";
    QTest::newRow("usual, getstatus") << false << true << QByteArray("getstatus")
                                      << ff + "\x01statusResponse\n\\sv_hostname\\";
    QTest::newRow("usual ignores unmarked rcon") << false << false << say << QByteArray();
    QTest::newRow("usual ignores unmarked getstatus") << false << false << QByteArray("getstatus") << QByteArray();
    QTest::newRow("sibling, rcon") << true << false << say << ff + "print\nconsole: hi\n";
    QTest::newRow("sibling, getstatus") << true << false << QByteArray("getstatus")
                                        << ff + "statusResponse\n\\sv_hostname\\";
    // The dialects do not mix in either direction: a server without the marker treats a marked
    // request as unknown instead of overlooking the extra byte.
    QTest::newRow("sibling ignores marked rcon") << true << true << say << QByteArray();
    QTest::newRow("sibling ignores marked getstatus") << true << true << QByteArray("getstatus") << QByteArray();
}

void TestStandinServer::dialects()
{
    QFETCH(bool, noMarker);
    QFETCH(bool, marked);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, answer);

    QMap<QString, QString> more;
    if (noMarker)
        more.insert(QStringLiteral("STANDIN_RCON_NO_MARKER"), QStringLiteral("1"));
    StandinRun server(remoteEnvironment(more));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request(text, marked)));

    QList<QByteArray> before;
    // The fence speaks the server's dialect, whatever the tested request used; otherwise the rows
    // that expect no answer could never tell silence from a slow server.
    QVERIFY(client.fence(server.port, before, !noMarker));
    QCOMPARE(before.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QVERIFY2(before.first().startsWith(answer), before.first().constData());
    QVERIFY(server.sync());
    // Only the rcon rows can print on the console, and only when they were answered. An ignored
    // request must not be run in silence.
    QCOMPARE(server.lines.contains("console: hi"), text.contains("say") && !answer.isEmpty());
    QVERIFY(server.quit());
}

void TestStandinServer::ignoredDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");

    const QByteArray say = "rcon " + kPassword + " say ignored";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no 0xFF") << say;
    // The password and the command are right in this row and several others, so a check that lets
    // the frame pass would show up as a command that ran.
    QTest::newRow("three 0xFF") << QByteArray(3, '\xff') + '\x02' + say;
    QTest::newRow("0xFF only") << QByteArray(4, '\xff');
    QTest::newRow("0xFF and 0x02 only") << request(QByteArray());
    // Begins with the marker of answers, 0x01, in place of 0x02, so the server must not take its
    // own kind of datagram for a request.
    QTest::newRow("an answer, not a request") << printAnswer(say);
    QTest::newRow("unknown request") << request("connect \"\\name\\Kessler\"");
    QTest::newRow("rcon glued to more") << request("rconx " + kPassword + " say ignored");
    // The command at the front is complete and only blanks follow, yet the datagram is to be
    // dropped as a whole and not cut down to the part that fits.
    QTest::newRow("oversize") << request(say + QByteArray(60000, ' '));
    QByteArray noise(4096, '\0');
    // The same bytes in each run, so a failure can be repeated. As 37 is odd, all 256 values occur
    // before the sequence starts again; it begins with 11, 48, 85, so the four 0xFF of a request
    // are missing.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 37 + 11) % 256);
    QTest::newRow("noise") << noise;
}

void TestStandinServer::ignoredDatagrams()
{
    QFETCH(QByteArray, datagram);

    StandinRun server(remoteEnvironment());
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, datagram));

    QList<QByteArray> before;
    // The getstatus behind it shows two things at once: the datagram before it brought no answer,
    // and the server still works after it.
    QVERIFY(client.fence(server.port, before));
    QCOMPARE(before, QList<QByteArray>());
    QVERIFY(server.sync());
    QVERIFY(!server.lines.contains("console: ignored"));
    QVERIFY(server.quit());
    // The record after start-up holds nothing but the test's own two commands, so the datagram
    // left no trace there either.
    QCOMPARE(recordAfterStart(server), (QList<QByteArray>{"say sync-marker", "quit"}));
}

// A server that never answers: datagrams are taken and nothing comes back or runs; the console works.
void TestStandinServer::silentSwitch()
{
    StandinRun server(remoteEnvironment({{QStringLiteral("STANDIN_RCON_SILENT"), QStringLiteral("1")}}));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request("getstatus")));
    QVERIFY(client.send(server.port, request("rcon " + kPassword + " say over-udp")));

    // Datagrams that came before a console line are taken before it, and an answer would leave at once;
    // so once the console's echo is back, any answer is already waiting here.
    QVERIFY(server.sync());
    // A fence is no help in this test, as its getstatus would stay unanswered too. The console
    // round trip takes its place, and one drain is then enough.
    client.drain();
    QCOMPARE(client.received, QList<QByteArray>());
    QVERIFY(!server.lines.contains("console: over-udp"));
    QVERIFY(server.quit());
    QCOMPARE(recordAfterStart(server), (QList<QByteArray>{"say sync-marker", "quit"}));
}

void TestStandinServer::lostPiece_data()
{
    QTest::addColumn<QString>("lose");             // STANDIN_RCON_LOSE_PIECE
    QTest::addColumn<QString>("chunk");            // STANDIN_RCON_CHUNK; empty: the usual, the answer in one piece
    QTest::addColumn<QList<QByteArray>>("arrive"); // what arrives of each answer, piece by piece

    const QList<QByteArray> &cut = kLongSayPieces;
    QTest::newRow("first") << QStringLiteral("1") << QStringLiteral("16") << cut.mid(1);
    QTest::newRow("second") << QStringLiteral("2") << QStringLiteral("16") << QList<QByteArray>{cut[0], cut[2], cut[3]};
    QTest::newRow("last") << QStringLiteral("4") << QStringLiteral("16") << cut.mid(0, 3);
    // The answer has four pieces, so a fifth does not exist and all four arrive.
    QTest::newRow("beyond the answer") << QStringLiteral("5") << QStringLiteral("16") << cut;
    // With the usual size the 50 bytes fit into one datagram, so a second piece does not exist and
    // the joined text arrives whole.
    QTest::newRow("one-piece answer has no second")
        << QStringLiteral("2") << QString() << QList<QByteArray>{cut.join()};
    QTest::newRow("one-piece answer lost whole") << QStringLiteral("1") << QString() << QList<QByteArray>();
}

// Every answer loses the same piece; the rest arrive in order, and nothing else is lost.
void TestStandinServer::lostPiece()
{
    QFETCH(QString, lose);
    QFETCH(QString, chunk);
    QFETCH(QList<QByteArray>, arrive);

    // Two commands follow each other at once, so the rate limit has to be off, or the second would
    // be dropped for a reason that has nothing to do with lost pieces.
    QMap<QString, QString> more{{QStringLiteral("STANDIN_RCON_LOSE_PIECE"), lose},
                                {QStringLiteral("STANDIN_RCON_RATE_MS"), QStringLiteral("0")}};
    if (!chunk.isEmpty())
        more.insert(QStringLiteral("STANDIN_RCON_CHUNK"), chunk);
    StandinRun server(remoteEnvironment(more));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request("rcon " + kPassword + " say " + kLongSay)));
    // The same request again, to show that the pieces are counted anew for each answer. With a
    // count that ran on, the second answer would arrive whole.
    QVERIFY(client.send(server.port, request("rcon " + kPassword + " say " + kLongSay)));

    QList<QByteArray> before;
    QVERIFY(client.fence(server.port, before));
    QCOMPARE(before, printAnswers(arrive + arrive));
    // Lost on the way only: both commands ran.
    QVERIFY(server.sync());
    QCOMPARE(server.lines.count("console: " + kLongSay), 2);
    QVERIFY(server.quit());
}

void TestStandinServer::delayedPieces_data()
{
    QTest::addColumn<QString>("delay"); // STANDIN_RCON_DELAY_PIECE_MS
    QTest::addColumn<QString>("lose");  // STANDIN_RCON_LOSE_PIECE; empty: none
    QTest::addColumn<QList<QByteArray>>("arrive");

    const QList<QByteArray> &cut = kLongSayPieces;
    QTest::newRow("100 ms apart") << QStringLiteral("100") << QString() << cut;
    QTest::newRow("100 ms apart, the second lost")
        << QStringLiteral("100") << QStringLiteral("2") << QList<QByteArray>{cut[0], cut[2], cut[3]};
    QTest::newRow("no delay") << QStringLiteral("0") << QString() << cut;
}

// Whatever the client asks after an answer reaches it after that answer's last piece: a getstatus answer
// and the next answer wait behind the pieces still on their way.
void TestStandinServer::delayedPieces()
{
    QFETCH(QString, delay);
    QFETCH(QString, lose);
    QFETCH(QList<QByteArray>, arrive);

    // Pieces of 16 bytes make four pieces out of each answer, so there are gaps for the delay to
    // act on, and the limit is off so that both commands run.
    QMap<QString, QString> more{{QStringLiteral("STANDIN_RCON_DELAY_PIECE_MS"), delay},
                                {QStringLiteral("STANDIN_RCON_CHUNK"), QStringLiteral("16")},
                                {QStringLiteral("STANDIN_RCON_RATE_MS"), QStringLiteral("0")}};
    if (!lose.isEmpty())
        more.insert(QStringLiteral("STANDIN_RCON_LOSE_PIECE"), lose);
    StandinRun server(remoteEnvironment(more));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient client;
    QVERIFY(client.isOpen());
    const QByteArray say = request("rcon " + kPassword + " say " + kLongSay);
    QVERIFY(client.send(server.port, say));
    // Sent while the pieces of the first answer may still be waiting; its own challenge tells its
    // answer from that of the fence.
    QVERIFY(client.send(server.port, request("getstatus between")));
    QVERIFY(client.send(server.port, say));

    QList<QByteArray> before;
    QVERIFY(client.fence(server.port, before));
    const QList<QByteArray> pieces = printAnswers(arrive);
    // Two answers and the getstatus between them: 2 * 4 + 1 = 9 datagrams, or 7 when one piece of
    // each is lost. The size has to be right before the middle one is indexed below.
    QCOMPARE(before.size(), 2 * pieces.size() + 1);
    QCOMPARE(before.mid(0, pieces.size()), pieces);
    QVERIFY2(before[pieces.size()].startsWith(answerHead("statusResponse"))
                 && before[pieces.size()].contains("\\challenge\\between\n"),
             before[pieces.size()].constData());
    QCOMPARE(before.mid(pieces.size() + 1), pieces);
    QVERIFY(server.quit());
}

// Pieces that wait hold up only their own client: the console and other clients are served meanwhile, and
// the server still quits at once.
void TestStandinServer::delayedPiecesLeaveTheLoopFree()
{
    // Ten minutes, far beyond any wait in this test, so only the first piece can ever arrive and
    // the rest is still waiting when the server is told to quit.
    StandinRun server(remoteEnvironment({{QStringLiteral("STANDIN_RCON_DELAY_PIECE_MS"), QStringLiteral("600000")},
                                         {QStringLiteral("STANDIN_RCON_CHUNK"), QStringLiteral("16")}}));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient waiting;
    UdpClient other;
    QVERIFY(waiting.isOpen() && other.isOpen());
    QVERIFY(waiting.send(server.port, request("rcon " + kPassword + " say " + kLongSay)));
    QVERIFY(waiting.send(server.port, request("getstatus held")));

    QVERIFY(server.sync());
    // The command itself has run and printed its whole line; only the pieces of the answer are
    // held back.
    QVERIFY(server.lines.contains("console: " + kLongSay));
    // Asked after the waiting client's requests were taken, so all that leaves for it at once has arrived.
    QList<QByteArray> before;
    QVERIFY(other.fence(server.port, before));
    QCOMPARE(before, QList<QByteArray>());
    waiting.drain();
    // Just the first of the four pieces. The answer to "getstatus held" is missing as well, since
    // it must not overtake the pieces in front of it.
    QCOMPARE(waiting.received, printAnswers(kLongSayPieces.mid(0, 1)));
    // If the server waited for its pending pieces before it left, this would run out of time and
    // return false.
    QVERIFY(server.quit());
}

void TestStandinServer::flood_data()
{
    QTest::addColumn<int>("bytes"); // STANDIN_RCON_FLOOD_BYTES

    QTest::newRow("one byte") << 1;
    QTest::newRow("a hundred bytes") << 100;
    // Close to the largest payload UDP can carry, and still within the buffer that drain reads
    // into.
    QTest::newRow("the largest") << 65000;
}

// Once a client has sent rcon, a stream of "print" datagrams of filler lines comes at it without end, and
// the server still answers it, other clients and its console.
void TestStandinServer::flood()
{
    QFETCH(int, bytes);

    StandinRun server(remoteEnvironment({{QStringLiteral("STANDIN_RCON_FLOOD_BYTES"), QString::number(bytes)}}));
    QVERIFY(startWithPassword(server, kPassword));
    UdpClient flooded;
    QVERIFY(flooded.isOpen());
    const QByteArray head = answerHead("print");
    const QByteArray sayAnswer = printAnswer("console: flood-on\n");
    // Both are filled by the function below while waitFor or fence drains the socket, so their
    // values change during those calls.
    int floods = 0;
    QList<QByteArray> malformed;
    // Counted as they come and not kept: they come faster than anybody reads.
    flooded.keep = [&](const QByteArray &datagram) {
        // The answer to the say is a print datagram too and would look like a flood of the wrong
        // size, so it is kept by an exact match. Anything of another kind, such as a status
        // answer, is kept as well.
        if (datagram == sayAnswer || !datagram.startsWith(head))
            return true;
        const QByteArray text = datagram.mid(head.size());
        const bool printable =
            std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= ' ' && c < 0x7f); });
        // The text has exactly the number of bytes asked for, line end included, so a flood of one
        // byte is a bare line end. Only the start of a bad datagram is stored, which keeps a
        // failure message readable.
        if (text.size() != bytes || !text.endsWith('\n') || !printable)
            malformed << datagram.left(80);
        ++floods;
        return false;
    };

    // Nothing before the first rcon.
    QList<QByteArray> before;
    // This getstatus is the client's first request, and it must not set off the flood; only rcon
    // does.
    QVERIFY(flooded.fence(server.port, before));
    QCOMPARE(floods, 0);
    QVERIFY(flooded.send(server.port, request("rcon " + kPassword + " say flood-on")));
    QVERIFY(flooded.waitFor([&] { return floods >= 200; }));

    // A getstatus is still answered; our receive buffer may overflow and lose it, so it is asked again now
    // and then until an answer gets through.
    QDeadlineTimer again;
    QVERIFY(flooded.waitFor([&] {
        for (const QByteArray &datagram : std::as_const(flooded.received)) {
            if (datagram.startsWith(answerHead("statusResponse")) && datagram.contains("\\challenge\\during\n"))
                return true;
        }
        // A timer made without a time has already expired, so the first round sends a request at
        // once. After that at least 100 ms pass between two, however often the flood makes waitFor
        // ask.
        if (again.hasExpired()) {
            flooded.send(server.port, request("getstatus during"));
            again.setRemainingTime(100);
        }
        return false;
    }));
    const int sofar = floods;
    // Counted from the moment the getstatus was answered, so this shows that the stream went on
    // and was not ended by the other answer.
    QVERIFY(flooded.waitFor([&] { return floods >= sofar + 200; }));
    QCOMPARE(malformed, QList<QByteArray>());

    QVERIFY(server.sync());
    UdpClient other;
    QVERIFY(other.isOpen());
    // A client that never sent rcon: it gets the answer to its fence and nothing else, although
    // the flood at the first one is still running.
    QVERIFY(other.fence(server.port, before));
    QCOMPARE(before, QList<QByteArray>());
    QVERIFY(server.quit());
}

void TestStandinServer::chatter_data()
{
    QTest::addColumn<QString>("kind"); // STANDIN_RCON_CHATTER_KIND; empty: not set
    QTest::addColumn<bool>("noMarker");
    QTest::addColumn<QByteArray>("first"); // the client's first request
    QTest::addColumn<QList<QByteArray>>("chatter");

    const QByteArray getstatus("getstatus");
    const QByteArray say = "rcon " + kPassword + " say hi";
    const QList<QByteArray> prints{"chatter 1\n", "chatter 2\n", "chatter 3\n"};
    // Builds what the "other" kind is expected to send: an infoResponse whose text ends in the
    // number, with no line end behind it, unlike the print kind.
    auto others = [](bool marker) {
        QList<QByteArray> datagrams;
        for (const char *n : {"1", "2", "3"})
            datagrams << answerHead("infoResponse", marker) + "\\chatter\\" + n;
        return datagrams;
    };
    QTest::newRow("print by default, after getstatus") << QString() << false << getstatus << printAnswers(prints);
    QTest::newRow("print, after rcon") << QStringLiteral("print") << false << say << printAnswers(prints);
    QTest::newRow("print, sibling dialect")
        << QStringLiteral("print") << true << getstatus << printAnswers(prints, false);
    QTest::newRow("other") << QStringLiteral("other") << false << getstatus << others(true);
    // The rows mix kind, dialect and first request, because either request, getstatus or rcon, is
    // enough to start the chatter.
    QTest::newRow("other, sibling dialect") << QStringLiteral("other") << true << say << others(false);
}

// Stray datagrams come, one at a time and counting up, to every client that has asked something.
void TestStandinServer::chatter()
{
    QFETCH(QString, kind);
    QFETCH(bool, noMarker);
    QFETCH(QByteArray, first);
    QFETCH(QList<QByteArray>, chatter);

    QMap<QString, QString> more{{QStringLiteral("STANDIN_RCON_CHATTER_MS"), QStringLiteral("50")}};
    if (!kind.isEmpty())
        more.insert(QStringLiteral("STANDIN_RCON_CHATTER_KIND"), kind);
    if (noMarker)
        more.insert(QStringLiteral("STANDIN_RCON_NO_MARKER"), QStringLiteral("1"));
    StandinRun server(remoteEnvironment(more));
    QVERIFY(startWithPassword(server, kPassword));
    // Two characters come off in both kinds: the digit and the line end of a print, or the
    // backslash and the digit of the other kind. What is left also fits later numbers.
    const QByteArray chatterHead = chatter.first().chopped(2); // all but the number and what follows it
    // Filters out the answer to the request itself, which may arrive before, between or after the
    // stray datagrams, and keeps their order.
    auto chatterOf = [&](const UdpClient &client) {
        QList<QByteArray> seen;
        for (const QByteArray &datagram : client.received) {
            if (datagram.startsWith(chatterHead))
                seen << datagram;
        }
        return seen;
    };

    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request(first, !noMarker)));
    QVERIFY(client.waitFor([&] { return chatterOf(client).size() >= 3; }));
    // More than three may have arrived by the time the condition is checked, so only the first
    // three are compared.
    QCOMPARE(chatterOf(client).mid(0, 3), chatter);

    // A client of its own count, from its own first request on.
    UdpClient later;
    QVERIFY(later.isOpen());
    QVERIFY(later.send(server.port, request("getstatus", !noMarker)));
    QVERIFY(later.waitFor([&] { return !chatterOf(later).isEmpty(); }));
    // By now the first client's count has passed 1, so a count shared by both clients would give
    // another number here.
    QCOMPARE(chatterOf(later).first(), chatter.first());
    QVERIFY(server.sync());
    QVERIFY(server.quit());
}

void TestStandinServer::siblingStatus_data()
{
    QTest::addColumn<QByteArray>("roster");
    QTest::addColumn<QList<QByteArray>>("datagrams");

    QTest::newRow("21 bots, two datagrams") << ioq3Bots() << kIoq3StatusOf21Bots;
    QTest::newRow("nobody") << QByteArray() << kIoq3StatusOfNobody;
}

// The answer to status over the remote console is ioquake3's, datagram for datagram; the console keeps
// the game's columns.
void TestStandinServer::siblingStatus()
{
    QFETCH(QByteArray, roster);
    QFETCH(QList<QByteArray>, datagrams);

    StandinRun server(siblingEnvironment());
    // There are 21 bots and the default is 16 slots, so the number is raised; otherwise some of
    // the roster would find no place.
    QVERIFY(startWithPassword(server, kPassword,
                              {QStringLiteral("+set"), QStringLiteral("sv_maxclients"), QStringLiteral("24")}, roster,
                              QStringLiteral("oa_dm1")));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request("rcon " + kPassword + " status", false)));

    QList<QByteArray> before;
    QVERIFY(client.fence(server.port, before, false));
    // The borders between the datagrams are compared too, not just the joined text, so a cut at
    // another byte fails.
    QCOMPARE(before, datagrams);

    // The same request also printed on standard output, and that text keeps the 72-character lines
    // and its own titles, so the two layouts exist side by side for one command.
    const QList<QByteArray> block = server.statusBlock();
    QCOMPARE(block.value(0), QByteArray("map: oa_dm1"));
    QVERIFY(block.value(1).startsWith("num score ping name"));
    QCOMPARE(clientLines(block).size(), roster.count('\n'));
    for (const QByteArray &line : clientLines(block))
        QCOMPARE(line.size(), 72);
    QVERIFY(server.quit());
}

void TestStandinServer::siblingStatusColumns_data()
{
    QTest::addColumn<QByteArray>("roster");
    QTest::addColumn<QByteArray>("line"); // the client's line in the answer

    // Laid out by ioquake3's rules: name padded to 16 shown characters and at least one blank, "^7" before
    // the address, address padded to 39 and at least one blank, then the rate in 6.
    QTest::newRow("human") << QByteArray("Kessler\t192.0.2.15:12203\t7\t48\n")
                           << QByteArray(
                                  " 0     7   48 Kessler         ^7192.0.2.15:12203                        25000");
    // The name has exactly 16 characters and fills its column, so the one blank behind it is the
    // least that is allowed. The longer name below shows that it is not cut and pushes the rest to
    // the right.
    QTest::newRow("name of 16, negative score, slow ping")
        << QByteArray("Sixteen_Chars_Nm\t198.51.100.7:27960\t-12\t999\n")
        << QByteArray(" 0   -12  999 Sixteen_Chars_Nm ^7198.51.100.7:27960                      25000");
    QTest::newRow("longer name") << QByteArray("A_Name_Longer_Than_Sixteen\tbot\t0\t0\n")
                                 << QByteArray(" 0     0    0 A_Name_Longer_Than_Sixteen ^7bot"
                                               "                                     16384");
    // The name has 12 bytes, of which the two colour codes take 4, so 8 are shown and 16 - 8 = 8
    // blanks follow.
    QTest::newRow("colour codes take no room")
        << QByteArray("^1Red^7Baron\t203.0.113.9:12203\t0\t20\n")
        << QByteArray(" 0     0   20 ^1Red^7Baron        ^7203.0.113.9:12203                       25000");
    // ioquake3 counts bytes, so a name with UTF-8 in it gets a blank less per extra byte.
    QTest::newRow("UTF-8 name") << QByteArray("J\xc3\xbcrgen\tbot\t3\t0\n")
                                << QByteArray(" 0     3    0 J\xc3\xbcrgen         ^7bot"
                                              "                                     16384");
}

void TestStandinServer::siblingStatusColumns()
{
    QFETCH(QByteArray, roster);
    QFETCH(QByteArray, line);

    StandinRun server(siblingEnvironment());
    QVERIFY(startWithPassword(server, kPassword, {}, roster));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request("rcon " + kPassword + " status", false)));
    QList<QByteArray> before;
    QVERIFY(client.fence(server.port, before, false));
    // One client makes an answer that fits into a single datagram, so its lines can be taken from
    // the first one directly.
    QCOMPARE(before.size(), 1);
    const QList<QByteArray> lines = before.first().split('\n');
    QCOMPARE(lines.size(), 7); // head, map, two title lines, the client, the empty line, after the last end
    QCOMPARE(lines[4], line);
    QVERIFY(server.quit());
}

void TestStandinServer::siblingPassword_data()
{
    QTest::addColumn<QByteArray>("password"); // the server's
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<QByteArray>>("recorded");

    // The first two answers are ioquake3's own, to these very requests.
    const QByteArray blank("my pass");
    // As a word in quotes the password is right, so the request is accepted. The command, however,
    // starts behind the first blank in the raw text, and that blank is inside the quotes, so the
    // rest of the password and its quote become part of the command.
    QTest::newRow("password with a blank, the command is cut")
        << blank << QByteArray("rcon \"my pass\" status") << QByteArray("unknown command: pass\n")
        << QList<QByteArray>{"rcon: pass\" status"};
    // The quotes hold two words together as one command name, so the name in the answer contains a
    // blank.
    QTest::newRow("command in quotes") << kPassword << "rcon " + kPassword + " \"frob nicate\" x"
                                       << QByteArray("unknown command: frob nicate\n")
                                       << QList<QByteArray>{"rcon: \"frob nicate\" x"};
    QTest::newRow("password with a blank, nothing after it")
        << blank << QByteArray("rcon \"my pass\"") << QByteArray("unknown command: pass\n")
        << QList<QByteArray>{"rcon: pass\""};
    // Without quotes the password ends at its blank and only its first word is compared, which is
    // wrong, so nothing runs.
    QTest::newRow("password with a blank, unquoted")
        << blank << QByteArray("rcon my pass status") << QByteArray("Bad rconpassword.\n") << QList<QByteArray>();
    // There is no blank inside the quotes, so the first one comes behind the closing quote and the
    // command is left whole.
    QTest::newRow("quoted password without a blank")
        << kPassword << "rcon \"" + kPassword + "\" say hi" << QByteArray("console: hi\n")
        << QList<QByteArray>{"rcon: say hi"};
    QTest::newRow("blanks around the password") << kPassword << "rcon   " + kPassword + "   say hi"
                                                << QByteArray("console: hi\n") << QList<QByteArray>{"rcon: say hi"};
    // Only a blank ends the password there, though a tab ends it for the check (ioquake3 answers this too).
    QTest::newRow("tab after the password") << kPassword << "rcon " + kPassword + "\tfrobnicate now"
                                            << QByteArray("unknown command: now\n") << QList<QByteArray>{"rcon: now"};
}

// ioquake3 checks the password as a word, quotes honoured, and then runs what follows the first blank
// after it in the raw text.
void TestStandinServer::siblingPassword()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, answer);
    QFETCH(QList<QByteArray>, recorded);

    StandinRun server(siblingEnvironment());
    QVERIFY(startWithPassword(server, password));
    UdpClient client;
    QVERIFY(client.isOpen());
    QVERIFY(client.send(server.port, request(text, false)));
    QList<QByteArray> before;
    QVERIFY(client.fence(server.port, before, false));
    // This server sends its answers without the marker byte, refusals included, so the expected
    // datagram is built the same way.
    QCOMPARE(before, QList<QByteArray>{printAnswer(answer, false)});
    QVERIFY(server.sync());
    QVERIFY(server.quit());
    recorded << "say sync-marker"
             << "quit";
    QCOMPARE(recordAfterStart(server), recorded);
}

void TestStandinServer::utf8Names_data()
{
    QTest::addColumn<QString>("layout");          // STANDIN_RCON_LAYOUT; empty: not set
    QTest::addColumn<QByteArray>("asked");        // "status" on the console, "rcon status" or "getstatus"
    QTest::addColumn<QList<QByteArray>>("names"); // as they must appear

    // Written as bytes so that the test does not depend on the encoding of the source file. The
    // first name has 7 bytes for 6 letters.
    const QByteArray jurgen("J\xc3\xbcrgen");             // Jürgen
    const QByteArray lukasz("\xc5\x81ukasz\xe2\x98\x86"); // Łukasz and a star
    QTest::newRow("console") << QString() << QByteArray("status") << QList<QByteArray>{jurgen, lukasz};
    QTest::newRow("rcon") << QString() << QByteArray("rcon status") << QList<QByteArray>{jurgen, lukasz};
    // Only the layout is switched here, not the marker, so requests and answers keep the usual
    // dialect and the test can use the same client code for all rows.
    QTest::newRow("rcon, sibling layout")
        << QStringLiteral("sibling") << QByteArray("rcon status") << QList<QByteArray>{jurgen, lukasz};
    // There a control character still turns into '?'.
    QTest::newRow("getstatus") << QString() << QByteArray("getstatus")
                               << QList<QByteArray>{'"' + jurgen + '"', '"' + lukasz + '"', "\"Ctl?Name\""};
}

// Names pass through every status answer byte for byte, whatever bytes above 0x7F they hold.
void TestStandinServer::utf8Names()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, asked);
    QFETCH(QList<QByteArray>, names);

    QMap<QString, QString> more;
    if (!layout.isEmpty())
        more.insert(QStringLiteral("STANDIN_RCON_LAYOUT"), layout);
    StandinRun server(remoteEnvironment(more));
    // The third client has a control character in its name. Only the getstatus row looks for it;
    // the others check the two names with bytes above 0x7F.
    QVERIFY(startWithPassword(server, kPassword, {},
                              "J\xc3\xbcrgen\t192.0.2.15:12203\t7\t48\n"
                              "\xc5\x81ukasz\xe2\x98\x86\tbot\t3\t0\n"
                              "Ctl\x01Name\t198.51.100.7:27960\t1\t20\n"));
    QByteArray answer;
    if (asked == "status") {
        const QList<QByteArray> block = server.status();
        for (const QByteArray &line : clientLines(block))
            QCOMPARE(line.size(), 72); // padded by bytes, as the game does
        answer = block.join('\n');
    } else {
        UdpClient client;
        QVERIFY(client.isOpen());
        // A getstatus goes out as it stands, while the rcon row needs the password, which is put
        // in here.
        QVERIFY(client.send(server.port, request(asked == "getstatus" ? asked : "rcon " + kPassword + " status")));
        QList<QByteArray> before;
        QVERIFY(client.fence(server.port, before));
        // An answer that never came leaves this text empty, and the first name looked for then
        // fails.
        answer = before.join();
    }
    for (const QByteArray &name : names)
        QVERIFY2(answer.contains(name), answer.constData());
    QVERIFY(server.quit());
}

// Supplies a main() with a QCoreApplication, so the test needs no display. The moc file is
// included behind it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStandinServer)
#include "tst_standinserver.moc"
