/*
 * Stores the compared settings as a plain list of texts and later names those that differ. Only an
 * entry's place ties it to its setting, so both loops must keep the same filter and order.
 */
#include "documentsnapshot.h"

#include "settingdescription.h"

namespace yrl {

DocumentSnapshot DocumentSnapshot::of(const ServerSettings &s)
{
    DocumentSnapshot snapshot;
    for (const SettingDescription &setting : settingDescriptions()) {
        if (setting.tracking != ChangeTracking::Compared)
            continue;
        const QString &value = s.*setting.text;
        snapshot.m_values.append(setting.kind == SettingKind::Number ? QString::number(leadingInt(value)) : value);
    }
    return snapshot;
}

QStringList DocumentSnapshot::differences(const DocumentSnapshot &other) const
{
    QStringList names;
    qsizetype i = 0;
    for (const SettingDescription &setting : settingDescriptions()) {
        if (setting.tracking != ChangeTracking::Compared)
            continue;
        // value() gives an empty text past the end, so a default-constructed snapshot can be
        // compared too.
        if (m_values.value(i) != other.m_values.value(i))
            names.append(QLatin1String(setting.trackedName));
        ++i;
    }
    return names;
}

} // namespace yrl
