#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

namespace yrl {

// The start-up configuration of one run, "main/yrlmoh-PORT.cfg" below the game folder, held for as long
// as the run lives.
//
//     QString error;
//     std::unique_ptr<RunConfigFile> file = RunConfigFile::claim(gameFolder, port, &error);
//     if (!file || !file->write(serverConfigText(settings, host), &error))
//         refuse(error);                  // nothing of ours is left in the folder
//     parameters.configFile = std::move(file);   // the supervisor drops it when the run ends
//
// - The file is ours alone: created afresh (never through a symbolic link, never over another file),
//   mode 0600 since it holds the rcon password, and locked (flock, exclusive) from before its text is
//   written until after it is removed. The descriptor is closed on exec, so the game server never
//   holds the lock.
// - A second run on the same port in the same folder finds the lock and is refused before it writes
//   anything: its server would not get the port anyway.
// - Leftovers, the files of runs that were killed before they could remove theirs, hold the rcon
//   password. A claim first removes every file of that pattern in main/ (and "main/yrlmoh.cfg" of
//   earlier versions, which no run writes now) whose lock no process holds, never a live run's.
class RunConfigFile
{
    Q_DECLARE_TR_FUNCTIONS(RunConfigFile)

public:
    // Removes the leftovers, then creates and locks the file of a run on `netPort` in `gameFolder`,
    // empty. Null when that cannot be; `error` then says why in a sentence for the administrator.
    static std::unique_ptr<RunConfigFile> claim(const QString &gameFolder, int netPort, QString *error = nullptr);
    // Removes the file, if it is still the one created, and then releases the lock.
    ~RunConfigFile();
    RunConfigFile(const RunConfigFile &) = delete;
    RunConfigFile &operator=(const RunConfigFile &) = delete;

    QString path() const { return m_path; }
    // The file names of the leftovers the claim removed, in the order found.
    QStringList removedLeftovers() const { return m_removed; }

    // Makes `text` (as serverConfigBytes() gives it) the file's whole content. False with `error` when
    // the disk refuses it.
    bool write(const QString &text, QString *error = nullptr);

private:
    RunConfigFile(QString path, int fd, QStringList removed);

    QString m_path;
    int m_fd = -1;
    QStringList m_removed;
};

// The leftovers in `gameFolder`'s main/: files named "yrlmoh-PORT.cfg" (PORT 1 to 65535, written as a
// number is written) or "yrlmoh.cfg" that are regular files and whose lock no process holds. Each is
// removed while this process holds its lock; symbolic links and other kinds of file are left alone.
// Returns the names removed.
QStringList removeServerConfigLeftovers(const QString &gameFolder);

} // namespace yrl
