#include "settingsdocument.h"

#include "keptfile.h"
#include "propertylistguard.h"
#include "settingdescription.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <plist/plist++.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace yrl {
namespace {

constexpr const char *kVersionKey = "yrlversion";

// Real documents are a dictionary holding two flat arrays; these bounds are far above that.
const PropertyListLimits kDocumentLimits{};

// Anything that is not a string of valid UTF-8 is of the wrong kind.
std::optional<QString> textOf(const PList::Node *node)
{
    if (!node || node->GetType() != PLIST_STRING)
        return std::nullopt;
    const std::string value = static_cast<const PList::String *>(node)->GetValue();
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(value.data(), qsizetype(value.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// libplist++ 2.2 builds the wrapper of a parsed array without its items, so an array is read back from
// its own XML form: `read` gets a reader standing inside the <array> element, and nullopt for anything
// that makes the whole value unusable.
template <typename Read>
auto readArray(const PList::Node *node, Read read) -> decltype(read(std::declval<QXmlStreamReader &>()))
{
    if (!node || node->GetType() != PLIST_ARRAY)
        return std::nullopt;
    const std::string xml = static_cast<const PList::Array *>(node)->ToXml();
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    if (!reader.readNextStartElement() || reader.name() != u"plist")
        return std::nullopt;
    if (!reader.readNextStartElement() || reader.name() != u"array")
        return std::nullopt;
    auto result = read(reader);
    if (reader.hasError())
        return std::nullopt;
    return result;
}

// A list: anything in it but plain strings makes the whole list unusable.
std::optional<QStringList> textListOf(const PList::Node *node)
{
    return readArray(node, [](QXmlStreamReader &reader) -> std::optional<QStringList> {
        QStringList items;
        while (reader.readNextStartElement()) {
            if (reader.name() != u"string")
                return std::nullopt;
            items.append(reader.readElementText());
            if (reader.hasError())
                return std::nullopt;
        }
        return items;
    });
}

// The schedule: an array of dictionaries of plain strings. A dictionary that is no task this version can
// run is left out and reported; anything but an array makes the whole schedule unusable.
std::optional<QList<ScheduleTask>> scheduleOf(const PList::Node *node, bool *leftOut)
{
    return readArray(node, [leftOut](QXmlStreamReader &reader) -> std::optional<QList<ScheduleTask>> {
        QList<ScheduleTask> tasks;
        while (reader.readNextStartElement()) {
            if (reader.name() != u"dict") {
                reader.skipCurrentElement();
                *leftOut = true;
                continue;
            }
            QHash<QString, QString> fields;
            bool plain = true;
            QString key;
            while (reader.readNextStartElement()) {
                if (reader.name() == u"key") {
                    key = reader.readElementText();
                } else if (reader.name() == u"string") {
                    fields.insert(key, reader.readElementText());
                } else {
                    reader.skipCurrentElement();
                    plain = false;
                }
            }
            const std::optional<ScheduleTask> task = plain ? scheduleTaskFromFields(fields) : std::nullopt;
            if (task && tasks.size() < kMaxScheduleTasks)
                tasks.append(*task);
            else
                *leftOut = true;
        }
        return tasks;
    });
}

DocumentReadResult damaged(const ServerSettings &current, const QString &problem)
{
    DocumentReadResult result;
    result.status = DocumentReadResult::Damaged;
    result.settings = current;
    result.problem = problem;
    return result;
}

} // namespace

const QStringList &settingsDocumentKeys()
{
    static const QStringList keys = [] {
        QStringList list{QLatin1String(kVersionKey)};
        for (const SettingDescription &setting : settingDescriptions())
            list.append(QLatin1String(setting.key));
        return list;
    }();
    return keys;
}

namespace {

// Only characters XML 1.0 allows: other property-list readers refuse a file with raw control
// characters. Line breaks and tabs stay in the one field that holds several lines.
std::string xmlSafeText(const QString &text, bool multiLine)
{
    QString kept;
    kept.reserve(text.size());
    const QString source = multiLine ? QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : text;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += source.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xfffe || u == 0xffff || u == 0x7f)
            continue;
        if ((u < 0x20 && !(multiLine && (u == u'\n' || u == u'\t'))) || (u >= 0x80 && u <= 0x9f))
            continue;
        kept += c;
    }
    return kept.toStdString();
}

} // namespace

QByteArray settingsDocumentXml(const ServerSettings &s)
{
    PList::Dictionary dict;
    dict.Set(kVersionKey, PList::String(std::string(kVersion)));
    for (const SettingDescription &setting : settingDescriptions()) {
        if (setting.kind == SettingKind::Schedule) {
            // Built with the C interface and handed to the dictionary whole: the C++ wrappers of libplist++
            // 2.2 lose the items of a filled container they copy.
            plist_t array = plist_new_array();
            for (const ScheduleTask &task : s.*setting.tasks) {
                plist_t fields = plist_new_dict();
                for (const auto &[key, value] : scheduleTaskFields(task))
                    plist_dict_set_item(fields, key.toUtf8().constData(),
                                        plist_new_string(xmlSafeText(value, false).c_str()));
                plist_array_append_item(array, fields);
            }
            plist_dict_set_item(dict.GetPlist(), setting.key, array);
            continue;
        }
        if (setting.kind != SettingKind::List) {
            const bool multiLine = setting.kind == SettingKind::Lines;
            dict.Set(setting.key, PList::String(xmlSafeText(settingText(s, setting), multiLine)));
            continue;
        }
        // Filled after it is in the dictionary: libplist++ 2.2 loses the item wrappers when it copies a
        // filled array, which Set() would do.
        auto *array = static_cast<PList::Array *>(dict.Set(setting.key, PList::Array())->second);
        for (const QString &item : s.*setting.list) {
            PList::String value(xmlSafeText(item, false));
            array->Append(&value); // appends a copy
        }
    }
    const std::string xml = dict.ToXml();
    return QByteArray(xml.data(), qsizetype(xml.size()));
}

bool writeSettingsDocument(const QString &path, const ServerSettings &s, QString *error)
{
    // A writer killed before its rename left its temporary behind, password and all.
    removeLeftoverTemporaries(path);
    return writeKeptFile({path, settingsDocumentXml(s)}, error);
}

DocumentReadResult readSettingsDocument(const QByteArray &bytes, const ServerSettings &current)
{
    if (bytes.isEmpty())
        return damaged(current, QStringLiteral("The file is empty."));
    if (bytes.size() > kMaxSettingsDocumentBytes)
        return damaged(current, QStringLiteral("The file is too large for a settings document."));

    QString problem;
    const std::unique_ptr<PList::Structure> root = parseGuardedPropertyList(bytes, kDocumentLimits, &problem);
    if (!root)
        return damaged(current, problem.isEmpty() ? QStringLiteral("The file is not a property list.") : problem);
    auto *dict = dynamic_cast<PList::Dictionary *>(root.get());
    if (!dict)
        return damaged(current, QStringLiteral("The property list is not a dictionary."));

    DocumentReadResult result;
    result.status = DocumentReadResult::Ok;
    result.settings = current;
    ServerSettings &s = result.settings;
    const auto nodeOf = [dict](const char *key) -> PList::Node * {
        const auto found = dict->Find(key);
        return found == dict->End() ? nullptr : found->second;
    };
    const std::optional<QString> version = textOf(nodeOf(kVersionKey));
    result.versionCurrent = version && *version == QLatin1String(kVersion);
    for (const SettingDescription &setting : settingDescriptions()) {
        PList::Node *node = nodeOf(setting.key);
        if (!node && setting.defaultWhenMissing) {
            setSettingText(s, setting, QString::fromLatin1(setting.defaultValue));
            result.appliedKeys.append(QLatin1String(setting.key));
            continue;
        }
        if (!node)
            continue;
        bool usable = false;
        if (setting.kind == SettingKind::Schedule) {
            bool leftOut = false;
            std::optional<QList<ScheduleTask>> tasks = scheduleOf(node, &leftOut);
            // What could be read is kept, the rest is reported like any unusable value. Nothing of the
            // schedule open before stays: it is another server's.
            s.*setting.tasks = tasks ? std::move(*tasks) : QList<ScheduleTask>();
            result.appliedKeys.append(QLatin1String(setting.key));
            if (!tasks || leftOut)
                result.unexpectedValues = true;
            continue;
        } else if (setting.kind == SettingKind::List) {
            if (std::optional<QStringList> items = textListOf(node)) {
                s.*setting.list = std::move(*items);
                usable = true;
            }
        } else if (const std::optional<QString> text = textOf(node)) {
            usable = setSettingText(s, setting, *text);
        }
        if (usable)
            result.appliedKeys.append(QLatin1String(setting.key));
        else
            result.unexpectedValues = true;
    }
    result.onlineFlagPresent = result.applied(QStringLiteral("isOnlineServer"));
    return result;
}

DocumentReadResult readSettingsDocumentFile(const QString &path, const ServerSettings &current)
{
    // Only regular files: a pipe or a device at the path would block or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return damaged(current, QStringLiteral("%1 is not a file.").arg(path));
    if (info.size() > kMaxSettingsDocumentBytes)
        return damaged(current, QStringLiteral("The file is too large for a settings document."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return damaged(current, file.errorString());
    const QByteArray bytes = file.read(kMaxSettingsDocumentBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return damaged(current, file.errorString());
    return readSettingsDocument(bytes, current);
}

} // namespace yrl
