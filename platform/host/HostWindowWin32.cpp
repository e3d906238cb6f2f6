#include "platform/host/HostWindow.h"

#include <windows.h>

namespace {

HWND toHwnd(HostWindow::Handle handle)
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle));
}

} // namespace

bool HostWindow::setParent(Handle child, Handle host)
{
    // SetParent leaves the styles alone: a pop-up given a parent is still drawn
    // as a top-level window, so it must become a child window first.
    const HWND window = toHwnd(child);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | WS_CHILD);
    if (!SetParent(window, toHwnd(host))) {
        SetWindowLongPtrW(window, GWL_STYLE, style);
        return false;
    }
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return true;
}

bool HostWindow::clientSize(Handle host, int &width, int &height)
{
    RECT rect;
    if (!GetClientRect(toHwnd(host), &rect))
        return false;
    width = rect.right;
    height = rect.bottom;
    return true;
}

bool HostWindow::isWindow(Handle handle)
{
    return IsWindow(toHwnd(handle)) != FALSE;
}

bool HostWindow::beginModal(Handle window, Handle owner)
{
    if (!IsWindow(toHwnd(window)) || !IsWindow(toHwnd(owner)))
        return false;
    // The owner, not the parent: an owned top-level window stays above its owner.
    SetWindowLongPtrW(toHwnd(window), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
    SetWindowPos(toHwnd(window), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EnableWindow(toHwnd(owner), FALSE);
    return true;
}

void HostWindow::endModal(Handle window, Handle owner)
{
    EnableWindow(toHwnd(owner), TRUE);
    // Our window is already hidden, so Windows chose another window to activate.
    SetForegroundWindow(toHwnd(owner));
    SetWindowLongPtrW(toHwnd(window), GWLP_HWNDPARENT, 0);
}
