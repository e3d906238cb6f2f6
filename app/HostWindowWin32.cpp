/*
 * Answers the window calls through Win32, with handles kept as integers until toHwnd casts them.
 */
#include "app/HostWindow.h"

#include <windows.h>

namespace {

HWND toHwnd(HostWindow::Handle handle)
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle));
}

} // namespace

bool HostWindow::setParent(Handle child, Handle host)
{
    return SetParent(toHwnd(child), toHwnd(host)) != nullptr;
}

bool HostWindow::clientSize(Handle host, int &width, int &height)
{
    RECT rect;
    if (!GetClientRect(toHwnd(host), &rect))
        return false;
    // A client rectangle starts at (0, 0), so right and bottom are the width and height.
    width = rect.right;
    height = rect.bottom;
    return true;
}

bool HostWindow::isWindow(Handle handle)
{
    return IsWindow(toHwnd(handle)) != FALSE;
}

void HostWindow::sleep(unsigned milliseconds)
{
    Sleep(milliseconds);
}
