#pragma once

#include <QString>

namespace yrl {

// The program's own folders after the XDG base-directory rules: the variable when it holds an absolute
// path, the usual place in the home folder otherwise.
// $XDG_STATE_HOME/yrlmoh (~/.local/state/yrlmoh): what outlives a run, such as the recovery document
// and the player history.
QString programStateFolder();
// $XDG_CACHE_HOME/yrlmoh (~/.cache/yrlmoh): what can be rebuilt, such as the map listings.
QString programCacheFolder();

} // namespace yrl
