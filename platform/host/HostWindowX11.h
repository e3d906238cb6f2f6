#pragma once

#include "platform/host/HostWindow.h"

// Host-window operations that only X11 has.
namespace HostWindow {

// The root window of the default screen; 0 without a display.
Handle rootWindow();

} // namespace HostWindow
