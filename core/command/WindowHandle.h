#pragma once

#include <cstdint>
#include <string>

// A window of another program, as the command line names it; what can be done
// with one is the platform's (HostWindow.h).
namespace HostWindow {

// A native window handle: an HWND on Windows, an X window id on X11.
using Handle = std::uint64_t;

// The one reading of a handle given as text (/p, /c:, --window-id, the daemon's
// variable): decimal digits, or "0x" and hexadecimal digits, that fit in 64
// bits. Anything else gives 0, which names no window.
Handle parseHandle(const std::string &text);

} // namespace HostWindow
