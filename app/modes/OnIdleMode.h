#pragma once

struct OnIdleOptions;
struct Platform;

// The saver after idle (--on-idle, --after SECONDS): a watcher that stays,
// one a session, with no window and no GL context, and starts the saver as
// a process of its own each time the session has been idle that long. It
// learns of idle from GNOME's idle monitor, the X server, or the Wayland
// compositor, in that order; where none tells, it says so and ends with
// status 1, as a second watcher does. SIGTERM and SIGINT end it, and the
// saver it started, with status 0. Makes its own application object, one
// without a toolkit platform: it shows nothing, whatever the session.
int runOnIdle(int &argc, char **argv, const OnIdleOptions &options, const Platform &platform);
