/*
 * Turns what the administrator typed into a console line, neutralising chat but not raw commands.
 */
#include "saytext.h"

namespace yrl {

QString neutraliseSayText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u';')
            out.append(u',');
        else if (c == u'"')
            out.append(u'\'');
        else if (c.category() != QChar::Other_Control)
            out.append(c);
    }
    return out;
}

QString adminInputLine(const QString &typed)
{
    // Drops one slash and replaces nothing: "/say a;b" becomes "say a;b", semicolon kept.
    if (typed.startsWith(u'/'))
        return typed.mid(1);
    return QStringLiteral("say ") + neutraliseSayText(typed);
}

} // namespace yrl
