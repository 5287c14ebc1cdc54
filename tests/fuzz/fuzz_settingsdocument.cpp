#include "document/settingsdocument.h"

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes to the settings-document reader. Besides crashes and memory errors it stops on
// broken promises: a damaged document changes nothing, the game type is always an item of the list,
// and whatever was loaded survives a save and a reload unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ServerSettings current = ServerSettings::defaults();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const yrl::DocumentReadResult result = yrl::readSettingsDocument(bytes, current);

    if (result.status == yrl::DocumentReadResult::Damaged && !(result.settings == current))
        __builtin_trap();
    if (result.settings.gameType < 0 || result.settings.gameType >= yrl::kGameTypeCount)
        __builtin_trap();
    if (result.status == yrl::DocumentReadResult::Ok) {
        const yrl::DocumentReadResult again =
            yrl::readSettingsDocument(yrl::settingsDocumentXml(result.settings), ServerSettings{});
        if (again.status != yrl::DocumentReadResult::Ok || !(again.settings == result.settings))
            __builtin_trap();
    }
    return 0;
}
