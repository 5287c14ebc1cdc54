#pragma once

// For tests that keep passwords: they run inside tests/common/with-keyring.sh (the CMake list
// YRL_KEYRING_TESTS), and check that before they touch a keyring, so a test started by hand on a desktop
// never writes into, or locks, the real one.

#include <QByteArray>
#include <QtGlobal>

// Whether the session bus is the one with-keyring.sh started, with its throwaway keyring on it.
inline bool onThrowawayKeyring()
{
    const QByteArray ours = qgetenv("YRL_THROWAWAY_KEYRING_BUS");
    return !ours.isEmpty() && ours == qgetenv("DBUS_SESSION_BUS_ADDRESS");
}
