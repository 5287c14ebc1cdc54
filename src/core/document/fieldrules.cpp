#include "fieldrules.h"

#include <QList>

namespace yrl {

QString refilledNumberText(const QString &text, const QString &refill)
{
    return text.isEmpty() ? refill : text;
}

QString withoutQueryCharacters(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(u'?');
    cleaned.remove(u'&');
    return cleaned;
}

bool rconPasswordTooShort(const QString &password)
{
    return QStringView(password).toUcs4().size() <= kRconPasswordMinimumExclusive;
}

} // namespace yrl
