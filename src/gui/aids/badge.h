#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

namespace yrl {

// The badged icon is always drawn on a canvas of this many pixels square.
inline constexpr int kIconCanvasSize = 128;
// Where a badge goes on the canvas, in Qt's top-left coordinates: x 78, 4 up from the bottom edge, 47 × 48.
inline constexpr QRect kBadgeRect{78, kIconCanvasSize - 4 - 48, 47, 48};
// Counts up to this have a badge of their own; larger counts share the "over 40" badge.
inline constexpr int kMaxNumberedBadge = 40;

// Resource path of the badge for `playerCount` players, or an empty string when no badge is drawn
// (zero or a negative count).
QString badgeResourceFor(int playerCount);

// The plain application icon on the canvas. Read from ":/yrlmoh_app.icns"; when no icns reader is
// installed, from its PNG copy ":/yrlmoh_app.png", so the icon never goes blank.
QImage plainApplicationIcon();

// The plain icon with the badge for `playerCount` composited over it. Rebuilt from the resources on
// every call, so an earlier badge never shows through. A missing badge image leaves the plain icon.
QImage badgedIcon(int playerCount);

// badgedIcon() as an icon for QApplication::setWindowIcon(). Pixmaps belong to the GUI thread: callers
// on another thread hand the count over to it first.
QIcon applicationIconWithBadge(int playerCount);

} // namespace yrl
