/*
 * Checks and clean-ups for single text fields, plus a generator for a new rcon password. The
 * functions keep no state and show nothing themselves; they return a text, a number or a verdict
 * for the caller to act on.
 */
#include "fieldrules.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>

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

int netPortNumber(const QString &text)
{
    const QString digits = text.trimmed();
    // At most five digits keeps toInt() from overflowing; "00080" still passes as 80.
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    for (const QChar c : digits) {
        // The plain range test also refuses signs and the digits of other scripts.
        if (c < u'0' || c > u'9')
            return 0;
    }
    const int port = digits.toInt();
    return port >= 1 && port <= 65535 ? port : 0;
}

QString netPortMessage(const QString &text)
{
    //: %1 is the text typed into the port field.
    return QCoreApplication::translate("FieldRules",
                                       "\"%1\" is not a network port. Please use a number from 1 to 65535.")
        .arg(text);
}

QString newRconPassword()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kLength = 20;
    QString password;
    password.reserve(kLength);
    // sizeof counts the closing NUL, hence the minus 1; bounded() excludes its limit, so the index
    // runs from 0 to 61.
    for (int i = 0; i < kLength; ++i)
        password += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet - 1))]);
    return password;
}

bool isSampleRconPassword(const QString &password)
{
    return password == QLatin1String("ChangeThisSampleRcon4Phrases");
}

bool rconPasswordTooShort(const QString &password)
{
    // UCS-4 counts a surrogate pair as one character; six characters are too short, seven pass.
    return QStringView(password).toUcs4().size() <= kRconPasswordMinimumExclusive;
}

} // namespace yrl
