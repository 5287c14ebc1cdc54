/*
 * Brings the server-message settings into the form in which they are sent and builds the lines of
 * one message cycle. checkServMessNow() rewrites the three settings in place; serverMessageLines()
 * expects text that has been through it and only splits it.
 */
#include "servermessages.h"

#include "document/serversettings.h"

namespace yrl {

QString refillServMessTime(const QString &servMessTime)
{
    return servMessTime.isEmpty() ? QString::fromLatin1(kServMessTimeRefill) : servMessTime;
}

QString refillServMessWait(const QString &servMessWait)
{
    return servMessWait.isEmpty() ? QString::fromLatin1(kServMessWaitRefill) : servMessWait;
}

QString replaceServerMessageSigns(const QString &line)
{
    QString out = line;
    out.replace(QStringLiteral("://"), QStringLiteral(":/ /"));
    out.replace(QChar(0x20AC), QStringLiteral("EUR"));
    out.replace(QChar(0x00A3), QStringLiteral("GBP"));
    out.replace(QChar(0x00A9), QStringLiteral("(C)"));
    out.replace(QChar(0x00AE), QStringLiteral("(R)"));
    out.replace(QChar(0x2122), QStringLiteral("(TM)"));
    return out;
}

QString normaliseServerMessages(const QString &text)
{
    const QString source = text.isEmpty() ? QString::fromLatin1(kServMessTextRefill) : text;
    QString result;
    for (const QString &line : source.split(u'\n')) {
        // Text that ends in a newline splits into a last, empty piece; dropping it keeps a
        // repeated run from adding newlines. "A\n\nB\n" becomes "A\nB\n".
        if (line.isEmpty())
            continue;
        result += replaceServerMessageSigns(line);
        result += u'\n';
    }
    return result;
}

void checkServMessNow(ServerSettings &settings)
{
    settings.servMessTime = refillServMessTime(settings.servMessTime);
    settings.servMessWait = refillServMessWait(settings.servMessWait);
    settings.servMessText = normaliseServerMessages(settings.servMessText);
}

QString serverAdvertLine(const QString &productHost)
{
    return QStringLiteral("*** this server is run by YRL for Linux! (") + productHost + QStringLiteral(") ***");
}

QStringList serverMessageLines(const QString &normalisedText, const QString &productHost)
{
    // Empty pieces are kept here, so "A\nB\n" gives "A", "B", an empty line and then the advert.
    QStringList lines = normalisedText.split(u'\n');
    lines.append(serverAdvertLine(productHost));
    return lines;
}

} // namespace yrl
