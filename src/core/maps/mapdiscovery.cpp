#include "mapdiscovery.h"

#include "maps/maprotation.h"

#include "maps/maplistingcache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace yrl {

namespace {

const QString kFirstTool = QStringLiteral("/usr/bin/unzip");

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Info-ZIP's lister reads its archive argument as a pattern when it holds '*', '?' or '['; such a
// name could make it list other archives of the folder (the game's own among them). Escaped, the
// pattern matches this one file only. A leading "./" keeps a name that begins with '-' from being
// read as an option.
QString archiveArgument(const QString &fileName)
{
    QString argument;
    if (fileName.contains(u'*') || fileName.contains(u'?') || fileName.contains(u'[')) {
        for (QChar c : fileName) {
            if (c == u'\\')
                argument += QStringLiteral("\\\\");
            else if (c == u'[' || c == u'*' || c == u'?')
                argument += u'[' + QString(c) + u']';
            else
                argument += c;
        }
    } else {
        argument = fileName;
    }
    if (argument.startsWith(u'-'))
        argument.prepend(QStringLiteral("./"));
    return argument;
}

QString chooseTool(const MapDiscoveryOptions &options, const std::function<void(const QString &)> &log)
{
    for (qsizetype i = 0; i < options.unzipTools.size(); ++i) {
        const QFileInfo info(options.unzipTools.at(i));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
        if (i == 0)
            log(QStringLiteral("%1 is not found, trying local unzip command!").arg(options.unzipTools.at(i)));
    }
    return {};
}

// How often a discovery whose listers all run looks whether it was asked to stop.
constexpr int kStopCheckMs = 100;
// After a stop, how long listers already under way may take to finish.
constexpr int kStopGraceMs = 1000;
// How often a lister whose output has closed is looked at, and how long a stop waits for the last ones.
constexpr int kReapCheckMs = 20;
constexpr int kStopReapMs = 2000;

struct ArchiveOutcome {
    MapListingCache::Listing listing;
    QString failure; // empty when the lister ended well
};

// Runs up to `limit` listers at once, each on one archive with its output on a pipe of ours.
class ListerPool
{
public:
    struct Done {
        int index = 0;
        QByteArray output;
        QString failure;
    };

    ListerPool(const QString &tool, const QString &folder, int timeoutMs, int limit)
        : m_tool(QFile::encodeName(tool))
        , m_folder(QFile::encodeName(folder))
        , m_timeoutMs(timeoutMs)
        , m_limit(limit)
    {
    }
    ~ListerPool() { stopAll(); }
    ListerPool(const ListerPool &) = delete;
    ListerPool &operator=(const ListerPool &) = delete;

    bool busy() const { return !m_jobs.empty(); }
    bool hasRoom() const { return int(m_jobs.size()) < m_limit; }

    void start(int index, const QString &argument)
    {
        Job job;
        job.index = index;
        job.started.start();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            m_failedAtStart.push_back({index, {}, QString::fromLocal8Bit(strerror(errno))});
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, m_folder.constData());
        // A group of its own, so a lister that is a script is ended with everything it started.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const QByteArray name = QFile::encodeName(argument);
        char *const argv[] = {const_cast<char *>(m_tool.constData()), const_cast<char *>("-Z"),
                              const_cast<char *>("-1"), const_cast<char *>(name.constData()), nullptr};
        const int error = ::posix_spawn(&job.pid, m_tool.constData(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (error != 0) {
            ::close(fds[0]);
            m_failedAtStart.push_back({index, {}, QString::fromLocal8Bit(strerror(error))});
            return;
        }
        job.fd = fds[0];
        m_jobs.push_back(std::move(job));
    }

    // Reads what the listers print until one or more have ended, or `maxWaitMs` passes. A lister has
    // ended when its process is gone, not merely its output; one past its time is killed.
    std::vector<Done> wait(int maxWaitMs)
    {
        std::vector<Done> done;
        done.swap(m_failedAtStart);
        if (m_jobs.empty() || !done.empty())
            return done;
        std::vector<pollfd> fds;
        int waitMs = maxWaitMs;
        bool anyClosed = false;
        for (const Job &job : m_jobs) {
            // A closed output has nothing to wait on; such a lister is looked at again shortly.
            fds.push_back({job.fd, POLLIN, 0});
            anyClosed = anyClosed || job.fd < 0;
            waitMs = int(std::min<qint64>(waitMs, std::max<qint64>(0, m_timeoutMs - job.started.elapsed())));
        }
        if (anyClosed)
            waitMs = std::min(waitMs, kReapCheckMs);
        ::poll(fds.data(), nfds_t(fds.size()), waitMs);
        for (std::size_t i = 0; i < m_jobs.size();) {
            Job &job = m_jobs[i];
            if (job.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[16384];
                const ssize_t n = ::read(job.fd, buffer, sizeof buffer);
                if (n > 0) {
                    job.output.append(buffer, n);
                } else if (n == 0 || errno != EINTR) {
                    ::close(job.fd);
                    job.fd = -1;
                }
            }
            if (!job.killed && job.started.elapsed() >= m_timeoutMs) {
                ::kill(-job.pid, SIGKILL);
                job.killed = true;
                job.timedOut = true;
            }
            // Output still open: the lister runs on (a killed one closes it as it dies).
            if (job.fd >= 0 || !reap(job, WNOHANG)) {
                ++i;
                continue;
            }
            done.push_back(outcome(job));
            m_jobs.erase(m_jobs.begin() + std::ptrdiff_t(i));
            fds.erase(fds.begin() + std::ptrdiff_t(i));
        }
        return done;
    }

    // Ends every lister. One that the kernel holds on to is waited for a moment, then left to it.
    void stopAll()
    {
        for (Job &job : m_jobs) {
            if (!job.reaped)
                ::kill(-job.pid, SIGKILL);
            if (job.fd >= 0)
                ::close(job.fd);
            job.fd = -1;
        }
        QElapsedTimer waited;
        waited.start();
        for (Job &job : m_jobs) {
            while (!reap(job, WNOHANG) && waited.elapsed() < kStopReapMs)
                ::usleep(kReapCheckMs * 1000);
        }
        m_jobs.clear();
        m_failedAtStart.clear();
    }

private:
    struct Job {
        int index = 0;
        pid_t pid = -1;
        int fd = -1;
        QByteArray output;
        QElapsedTimer started;
        bool timedOut = false;
        bool killed = false;
        bool reaped = false;
        int status = 0;
        bool waitFailed = false;
    };

    static bool reap(Job &job, int flags)
    {
        if (job.reaped)
            return true;
        pid_t got;
        do {
            got = ::waitpid(job.pid, &job.status, flags);
        } while (got < 0 && errno == EINTR);
        if (got == 0)
            return false;
        job.reaped = true;
        job.waitFailed = got < 0;
        return true;
    }

    static Done outcome(Job &job)
    {
        Done done{job.index, std::move(job.output), {}};
        // Exit status 1 is the lister's warning (an empty archive); anything above is a failure.
        if (job.timedOut)
            done.failure = QStringLiteral("it did not finish in time");
        else if (job.waitFailed)
            done.failure = QStringLiteral("its end could not be seen");
        else if (!WIFEXITED(job.status))
            done.failure = QStringLiteral("it crashed");
        else if (WEXITSTATUS(job.status) > 1)
            done.failure = QStringLiteral("exit status %1").arg(WEXITSTATUS(job.status));
        return done;
    }

    QByteArray m_tool;
    QByteArray m_folder;
    int m_timeoutMs;
    int m_limit;
    std::vector<Job> m_jobs;
    std::vector<Done> m_failedAtStart;
};

} // namespace

MapDiscoveryOptions MapDiscoveryOptions::standard()
{
    MapDiscoveryOptions options;
    const QString appDir = QCoreApplication::applicationDirPath();
    options.unzipTools = {kFirstTool, appDir + QStringLiteral("/unzip"),
                          QDir::cleanPath(appDir + QStringLiteral("/../libexec/yrlmoh/unzip"))};
    options.log = [](const QString &line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    return options;
}

QString discoverySignature(const QString &gameFolder, int tag, const QStringList &unzipTools)
{
    QString signature = gameFolder + u'\n' + QString::number(tag) + u'\n' + unzipTools.join(u'|') + u'\n';
    const QString archiveFolder = gameFolder + QStringLiteral("/main");
    const QStringList entries = QDir(archiveFolder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &entry : entries) {
        if (!isAddOnArchive(entry))
            continue;
        const std::optional<ArchiveStamp> stamp = ArchiveStamp::of(archiveFolder + u'/' + entry);
        signature += entry;
        if (stamp)
            signature += QStringLiteral("\t%1 %2 %3 %4")
                             .arg(stamp->size)
                             .arg(stamp->modifiedNs)
                             .arg(stamp->inode)
                             .arg(stamp->device);
        signature += u'\n';
    }
    return signature;
}

QString mapTypeFolder(int tag)
{
    switch (tag) {
    case 1:
    case 2:
    case 3:
        return QStringLiteral("dm");
    case 4:
        return QStringLiteral("obj");
    default:
        return {};
    }
}

bool isAddOnArchive(const QString &fileName)
{
    const QString lower = fileName.toLower();
    return lower.endsWith(u".pk3") && !lower.startsWith(u"pak");
}

QStringList mapsFromListing(const QByteArray &listing, int tag)
{
    QStringList maps;
    const QString typeFolder = mapTypeFolder(tag);
    if (typeFolder.isEmpty() || !isAscii(listing))
        return maps;

    const QString text = QString::fromLatin1(listing);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (!line.endsWith(u".bsp", Qt::CaseInsensitive))
            continue;
        const QList<QStringView> parts = line.split(u'/');
        // A deeper member would be named by its second and third components only, which is not its map.
        if (parts.size() != 3 || parts[0].compare(u"maps", Qt::CaseInsensitive) != 0
            || parts[1].compare(typeFolder, Qt::CaseInsensitive) != 0 || parts[2].size() <= 4)
            continue;
        const QString name = parts[1].toString() + u'/' + parts[2].chopped(4).toString();
        if (isSafeMapName(name))
            maps.append(name);
    }
    return maps;
}

MapDiscoveryResult discoverMaps(const QString &gameFolder, int tag, const MapDiscoveryOptions &options)
{
    const auto log = [&options](const QString &line) {
        if (options.log)
            options.log(line);
    };

    MapDiscoveryResult result;
    defaultMapArray(result.maps, tag);
    result.unzipTool = chooseTool(options, log);

    QStringList archives;
    const QString archiveFolder = gameFolder + QStringLiteral("/main");
    if (!gameFolder.isEmpty()) {
        const QStringList entries = QDir(archiveFolder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QString &entry : entries) {
            if (isAddOnArchive(entry))
                archives.append(entry);
        }
    }

    if (result.unzipTool.isEmpty()) {
        result.problem = QCoreApplication::translate(
            "MapDiscovery", "No unzip tool found: the maps inside add-on archives are not listed.");
        log(QStringLiteral("No unzip tool found (looked for %1); %2 add-on archive(s) not listed.")
                .arg(options.unzipTools.join(QStringLiteral(", ")))
                .arg(archives.size()));
        result.failedArchives = archives;
        return result;
    }
    if (mapTypeFolder(tag).isEmpty())
        return result; // no archive member can match this game type

    const int total = int(archives.size());
    // What each archive gave, in the folder's order; empty for one not reached (a stop).
    std::vector<std::optional<ArchiveOutcome>> outcomes(static_cast<std::size_t>(total));
    std::vector<std::optional<ArchiveStamp>> stamps(static_cast<std::size_t>(total));
    if (options.cache)
        options.cache->useLister(result.unzipTool);
    ListerPool pool(result.unzipTool, archiveFolder, options.toolTimeoutMs,
                    options.parallel > 0 ? options.parallel : std::max(1, QThread::idealThreadCount()));
    const auto stopped = [&] { return options.stopRequested && options.stopRequested(); };
    int next = 0;
    while (next < total || pool.busy()) {
        // Take up archives in order while a lister is free; cached ones need none.
        while (next < total && !result.cancelled && pool.hasRoom()) {
            const int i = next++;
            const QString &archive = archives.at(i);
            if ((options.progress && !options.progress(i + 1, total, archive)) || stopped()) {
                result.cancelled = true;
                break;
            }
            const QString path = archiveFolder + u'/' + archive;
            stamps[std::size_t(i)] = ArchiveStamp::of(path);
            if (options.cache && stamps[std::size_t(i)]) {
                if (const auto cached = options.cache->find(path, *stamps[std::size_t(i)])) {
                    outcomes[std::size_t(i)] = ArchiveOutcome{*cached, {}};
                    continue;
                }
            }
            pool.start(i, archiveArgument(archive));
            ++result.listed;
        }
        if (result.cancelled || stopped()) {
            // Stopped as an archive was taken up: listers already under way get a moment to finish, so
            // their maps are kept; a slow one is not waited for. A stop from outside ends them at once.
            const bool atOnce = stopped();
            result.cancelled = true;
            QElapsedTimer grace;
            grace.start();
            while (!atOnce && pool.busy() && grace.elapsed() < kStopGraceMs)
                for (ListerPool::Done &done : pool.wait(kStopCheckMs))
                    outcomes[std::size_t(done.index)] =
                        ArchiveOutcome{MapListingCache::fromOutput(done.output), done.failure};
            pool.stopAll();
            break;
        }
        for (ListerPool::Done &done : pool.wait(kStopCheckMs))
            outcomes[std::size_t(done.index)] = ArchiveOutcome{MapListingCache::fromOutput(done.output), done.failure};
    }

    QSet<QString> present;
    for (int i = 0; i < total; ++i) {
        const QString &archive = archives.at(i);
        const QString path = archiveFolder + u'/' + archive;
        present.insert(path);
        const std::optional<ArchiveOutcome> &outcome = outcomes[std::size_t(i)];
        if (!outcome)
            continue;
        if (!outcome->failure.isEmpty()) {
            // Whatever it printed before it failed still counts.
            log(QStringLiteral("Could not list the add-on archive %1 with %2: %3")
                    .arg(archive, result.unzipTool, outcome->failure));
            result.failedArchives.append(archive);
        } else if (options.cache && stamps[std::size_t(i)]) {
            options.cache->insert(path, *stamps[std::size_t(i)], outcome->listing);
        }
        if (!outcome->listing.ascii) {
            log(QStringLiteral("The add-on archive %1 holds member names that are not ASCII; its maps are not listed.")
                    .arg(archive));
            continue;
        }
        // Cached or fresh, the names pass the same filter.
        result.maps.append(mapsFromListing(outcome->listing.mapLines, tag));
    }
    if (options.cache) {
        if (!result.cancelled)
            options.cache->keepOnly(archiveFolder, present);
        if (!options.cache->save())
            log(options.cache->problem());
    }

    if (!result.failedArchives.isEmpty()) {
        //: %1 is how many archives, %2 their file names.
        result.problem = QCoreApplication::translate("MapDiscovery", "Could not list %1 add-on archive(s): %2")
                             .arg(result.failedArchives.size())
                             .arg(result.failedArchives.join(QStringLiteral(", ")));
    }
    return result;
}

} // namespace yrl
