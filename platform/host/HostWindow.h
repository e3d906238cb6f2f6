#pragma once

#include "core/command/WindowHandle.h"

// The operations on windows of other programs: the preview and the hack draw
// into one, the settings dialog is owned by one. Named after their Windows
// originals and free of Qt types, so the Windows side builds and runs on its
// own. One implementation per window system: HostWindowWin32.cpp, HostWindowX11.cpp.
namespace HostWindow {

// SetParent: makes child a child window of host. False when it could not.
bool setParent(Handle child, Handle host);

// GetClientRect: the size of the host's client area. False when unreadable.
bool clientSize(Handle host, int &width, int &height);

// IsWindow: whether the handle names an existing window; 0 never does.
bool isWindow(Handle handle);

// Makes window an owned window of owner (it stays above it) and modal to it,
// as a settings page expects of the dialog it starts. False when it could not.
bool beginModal(Handle window, Handle owner);

// Ends what beginModal began and hands the focus back to the owner.
void endModal(Handle window, Handle owner);

} // namespace HostWindow
