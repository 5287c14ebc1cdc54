#pragma once

#include <QImage>
#include <QString>

namespace yrl::artwork {

// The application icon at `size` × `size` pixels: an olive rounded square with a khaki star and "YRL".
// Below 48 pixels the lettering would be a smudge, so small sizes show the star alone, larger.
QImage drawApplicationIcon(int size);

// One player-count badge, exactly the size of the badge area on the 128-pixel icon: a white-rimmed red
// disc with `label` in white.
QImage drawBadge(const QString &label);

} // namespace yrl::artwork
