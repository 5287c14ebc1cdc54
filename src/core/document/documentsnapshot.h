#pragma once

#include "document/serversettings.h"

#include <QString>
#include <QStringList>

namespace yrl {

// The settings compared when the save question arises (those whose description tracks them by
// comparison), as they stood when the document was last created, loaded or saved. Texts compare
// exactly; numbers compare as integers, so "0800" where 800 stood is no change. Checkboxes, the bots
// field, the game type and the two lists are not here: their own actions mark the document edited.
class DocumentSnapshot
{
public:
    static DocumentSnapshot of(const ServerSettings &s);

    // The tracked names of the values that differ ("c_serverName", ...), in the settings' order.
    QStringList differences(const DocumentSnapshot &other) const;
    bool operator==(const DocumentSnapshot &) const = default;

private:
    // One entry per compared setting, in the settings' order; numbers as the integer's decimal text.
    QStringList m_values;
};

} // namespace yrl
