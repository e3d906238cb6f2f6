#pragma once

// A screen saver needs no D-Bus. Where the session has no bus, the toolkit's
// D-Bus use would start one (dbus-launch and a dbus-daemon) that outlives
// the program, and, when a screen locker kills the saver's process group,
// the X server as well.
namespace SessionBus {

// Before the application object: with no bus address set and no bus socket
// in the runtime folder, the address is set to one that names no bus, so
// nothing is launched. A session's bus, where there is one, is left alone.
void startNone();

}
