#pragma once

#include "run/rconlink.h"

#include <atomic>
#include <functional>
#include <memory>

// The first contact of a remote session takes a few seconds at most, on a worker thread of its own, so
// the window goes on meanwhile. `done` runs on the main thread with the result, unless `alive` has
// expired by then (its owner has gone) or `cancel` was set (the administrator gave up waiting).
void probeInBackground(const yrl::RemoteServer &server, const QString &password,
                       std::shared_ptr<std::atomic<bool>> cancel, std::weak_ptr<void> alive,
                       std::function<void(const yrl::RconProbeResult &)> done);
