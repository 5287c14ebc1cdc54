#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace yrl {

// The game folder and the dedicated server executable inside it. The executable must carry exactly
// the permission bits 0755; the one change the program may make to it is setting those bits.
class GameFolder
{
    Q_DECLARE_TR_FUNCTIONS(GameFolder)

public:
    enum class State {
        Ready,             // the executable is there with mode 0755
        ExecutableMissing, // nothing (or only a folder) at the executable's path
        NotExecutable,     // present with any other mode: 0775 and 0777 too, and set-id bits
    };

    static constexpr const char *kExecutableName = "vozar_lnxded";
    static constexpr unsigned kRequiredMode = 0755;

    explicit GameFolder(const QString &folder);

    const QString &folder() const { return m_folder; }
    // The folder text followed by "/vozar_lnxded" as it stands: a trailing slash gives "//", which
    // the file system takes as one.
    QString executablePath() const;
    // The executable's mode without the file-type bits, following symbolic links; none when nothing
    // usable is there.
    std::optional<unsigned> permissionBits() const;
    State state() const;

    // Sets the executable's permission bits to 0755 (through a symbolic link, on its target); owner,
    // group, times and contents stay. True when that was applied and this user can now run it.
    bool repairPermission() const;

    // What the window (and a run without one) says about each state.
    static QString statusText(State state);  // "The server is ready for launch." and the two problems
    static QString captionText(State state); // the caption in front of the folder field

private:
    QString m_folder;
};

} // namespace yrl
