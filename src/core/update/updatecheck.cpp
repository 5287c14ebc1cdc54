/*
 * Turns the downloaded bytes of the update dictionary into a verdict, and the verdict into the
 * texts and buttons of a panel. The bytes pass a size check, the guarded property-list parser, a
 * lookup of one string entry, UTF-8 decoding and a character check; whichever step fails first,
 * the result stays NoAnswer. Nothing is downloaded or shown here: the caller passes the bytes to
 * evaluateUpdateDictionary() and then its result to updateNotice().
 */
#include "updatecheck.h"

#include "document/propertylistguard.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <plist/plist++.h>

#include <memory>
#include <optional>
#include <string>

namespace yrl {
namespace {

// The dictionary comes from a web server. A real one is one flat dictionary of a few strings.
const PropertyListLimits kUpdateDictionaryLimits{
    .maxXmlContainers = 1024,
    .maxXmlTags = 1024,
    .maxBinaryObjects = 1024,
    .maxExpandedValues = 65536,
    .maxDepth = 64,
    .sharedContainers = false,
};

// The version is shown inside a one-line message: control, format and separator characters could
// break or disguise that line, so a value holding any of them is not taken.
bool isShowableVersion(const QString &version)
{
    // The length counts UTF-16 units, so a character beyond U+FFFF uses up two of the 64.
    if (version.isEmpty() || version.size() > kMaxPublishedVersionLength)
        return false;
    // UCS-4 joins surrogate pairs, so such a character is judged by its own category and not
    // refused for its halves.
    for (const char32_t c : version.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        // Ordinary spaces are not in the list above, so a text like "1.2 beta" passes.
        default:
            break;
        }
    }
    return true;
}

std::optional<QString> publishedVersion(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxUpdateDictionaryBytes)
        return std::nullopt;
    QString problem;
    const std::unique_ptr<PList::Structure> root = parseGuardedPropertyList(bytes, kUpdateDictionaryLimits, &problem);
    // The cast of a null pointer gives null, so a failed parse and a root of another type leave by
    // the same exit.
    const auto *dict = dynamic_cast<const PList::Dictionary *>(root.get());
    if (!dict)
        return std::nullopt;
    // The type test has to come before the static_cast below, which checks nothing itself.
    const auto found = dict->Find(kUpdateVersionKey);
    if (found == dict->End() || !found->second || found->second->GetType() != PLIST_STRING)
        return std::nullopt;
    const std::string value = static_cast<const PList::String *>(found->second)->GetValue();
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in the conversion to QString, so hasError() means something only after this
    // line.
    const QString version = decoder(QByteArrayView(value.data(), qsizetype(value.size())));
    if (decoder.hasError() || !isShowableVersion(version))
        return std::nullopt;
    return version;
}

} // namespace

UpdateCheckResult evaluateUpdateDictionary(const QByteArray &bytes, const QString &ownVersion)
{
    UpdateCheckResult result;
    const std::optional<QString> version = publishedVersion(bytes);
    if (!version)
        return result;
    // The texts must match exactly: with "2.10" running, a published "2.1" counts as new.
    result.status = *version == ownVersion ? UpdateCheckResult::UpToDate : UpdateCheckResult::NewVersion;
    result.publishedVersion = *version;
    return result;
}

UpdateNotice updateNotice(const UpdateCheckResult &result, bool reporting, const QString &ownVersion)
{
    UpdateNotice notice;
    switch (result.status) {
    case UpdateCheckResult::NoAnswer:
        if (reporting) {
            notice.beep = true;
            notice.title = QCoreApplication::translate("UpdateCheck", "Could not check for updates");
            notice.message = QCoreApplication::translate("UpdateCheck", "The software server is not responding.");
            notice.buttons = {QCoreApplication::translate("UpdateCheck", "I'll try later")};
        }
        break;
    case UpdateCheckResult::UpToDate:
        if (reporting) {
            notice.title = QCoreApplication::translate("UpdateCheck", "No updates found");
            //: %1 is the version number, %2 the program's name.
            notice.message =
                QCoreApplication::translate("UpdateCheck", "You already have the latest version (%1) of %2.")
                    .arg(ownVersion, QLatin1String(kUpdateDisplayName));
            notice.buttons = {QCoreApplication::translate("UpdateCheck", "OK")};
        }
        break;
    case UpdateCheckResult::NewVersion:
        notice.title = QCoreApplication::translate("UpdateCheck", "Software update found");
        notice.message = QCoreApplication::translate("UpdateCheck", "Would you like to download version %1?")
                             .arg(result.publishedVersion);
        // "Yes" must stay first, as offersDownload ties the download to the first button.
        notice.buttons = {QCoreApplication::translate("UpdateCheck", "Yes"),
                          QCoreApplication::translate("UpdateCheck", "No")};
        notice.offersDownload = true;
        break;
    }
    return notice;
}

} // namespace yrl
