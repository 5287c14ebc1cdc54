#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

namespace yrl {

class MapListingCache;

struct MapDiscoveryOptions {
    // Candidate archive listers, tried in order; the first executable file is used. Each must print
    // an archive's member names one per line when run with "-Z", "-1" and the archive's name.
    QStringList unzipTools;
    // Called as each add-on archive is taken up, in the folder's order (current counts from 1), from
    // the thread that runs the discovery. Returning false stops the discovery; the maps of the archives
    // already listed are kept.
    std::function<bool(int current, int total, const QString &archive)> progress;
    // Asked while listers run; true stops the discovery as the progress callback's false does. Must be
    // safe to call from the discovery's thread.
    std::function<bool()> stopRequested;
    // Listings of earlier discoveries; archives whose file is unchanged are not listed again. Optional.
    MapListingCache *cache = nullptr;
    // Listers run at once; 0: as many as the machine has cores.
    int parallel = 0;
    // Diagnostic lines for the program's log.
    std::function<void(const QString &line)> log;
    // A lister that has not finished after this long is stopped and its archive counts as failed.
    int toolTimeoutMs = 120000;

    // "/usr/bin/unzip", then the lister shipped beside the program (build tree, then installed
    // layout); log lines go to standard error. Needs a QCoreApplication.
    static MapDiscoveryOptions standard();
};

struct MapDiscoveryResult {
    QStringList maps;           // stock maps first, then archive maps in the order found
    QString unzipTool;          // the lister used; empty when none was found
    QStringList failedArchives; // add-on archives the tool could not list (completely)
    QString problem;            // one line for the status line and the log; empty when all went well
    bool cancelled = false;
    int listed = 0; // archives the lister was run on; the others came from the cache

    bool ok() const { return problem.isEmpty(); }
};

} // namespace yrl

Q_DECLARE_METATYPE(yrl::MapDiscoveryResult)

namespace yrl {

// The available maps of a game type: its stock maps, then the maps inside the add-on archives
// ("*.pk3" not starting with "pak") of gameFolder/main.
MapDiscoveryResult discoverMaps(const QString &gameFolder, int tag, const MapDiscoveryOptions &options);

// What a discovery's result depends on, cheaply read: the folder, the game type, the lister and each
// add-on archive's name and stamp, in the order discovery takes them. Equal texts: equal results.
QString discoverySignature(const QString &gameFolder, int tag, const QStringList &unzipTools);

// The type folder an archive member must lie in for the tag ("dm", "obj"); empty for a tag that
// lists no archive maps.
QString mapTypeFolder(int tag);
// Whether a file name in the archive folder is an add-on archive that discovery opens.
bool isAddOnArchive(const QString &fileName);
// The map names in one archive's member listing for the tag. A listing that is not ASCII gives none.
QStringList mapsFromListing(const QByteArray &listing, int tag);

} // namespace yrl
