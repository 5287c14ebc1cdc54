#include "mapdiscovery.h"

#include "maps/maprotation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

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
        result.problem = QStringLiteral("No unzip tool found: the maps inside add-on archives are not listed.");
        log(QStringLiteral("No unzip tool found (looked for %1); %2 add-on archive(s) not listed.")
                .arg(options.unzipTools.join(QStringLiteral(", ")))
                .arg(archives.size()));
        result.failedArchives = archives;
        return result;
    }
    if (mapTypeFolder(tag).isEmpty())
        return result; // no archive member can match this game type

    const int total = int(archives.size());
    for (int i = 0; i < total; ++i) {
        const QString &archive = archives.at(i);
        if (options.progress && !options.progress(i + 1, total, archive)) {
            result.cancelled = true;
            break;
        }

        QProcess unzip;
        unzip.setProgram(result.unzipTool);
        unzip.setArguments({QStringLiteral("-Z"), QStringLiteral("-1"), archiveArgument(archive)});
        unzip.setWorkingDirectory(archiveFolder);
        unzip.setStandardInputFile(QProcess::nullDevice());
        // The tool's complaints belong in our log, never in the listing.
        unzip.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        unzip.start();
        QByteArray listing;
        bool finished = unzip.waitForStarted(-1);
        if (finished) {
            finished = unzip.waitForFinished(options.toolTimeoutMs);
            if (!finished) {
                unzip.kill();
                unzip.waitForFinished(-1);
            }
            listing = unzip.readAllStandardOutput();
        }

        // Exit status 1 is the lister's warning (an empty archive); anything above is a failure.
        const bool ran = finished && unzip.exitStatus() == QProcess::NormalExit;
        if (!ran || unzip.exitCode() > 1) {
            // Whatever it printed before it failed still counts.
            log(QStringLiteral("Could not list the add-on archive %1 with %2: %3")
                    .arg(archive, result.unzipTool,
                         ran ? QStringLiteral("exit status %1").arg(unzip.exitCode()) : unzip.errorString()));
            result.failedArchives.append(archive);
        }
        if (!isAscii(listing)) {
            log(QStringLiteral("The add-on archive %1 holds member names that are not ASCII; its maps are not listed.")
                    .arg(archive));
            continue;
        }
        result.maps.append(mapsFromListing(listing, tag));
    }

    if (!result.failedArchives.isEmpty()) {
        result.problem = QStringLiteral("Could not list %1 add-on archive(s): %2")
                             .arg(result.failedArchives.size())
                             .arg(result.failedArchives.join(QStringLiteral(", ")));
    }
    return result;
}

} // namespace yrl
