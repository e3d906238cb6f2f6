// A control for the preview check under Wine: the plainest possible child of
// another program's window. It fills the host's client area with green through
// GDI and ends once the host is gone. If this stays invisible, the platform
// cannot show children of another process's window, whatever Corvane does.
// Usage: child_window.exe HWND

#include <windows.h>

#include <cstdlib>

namespace {

HWND host = nullptr;

LRESULT CALLBACK childProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC context = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(context, &area, green);
        DeleteObject(green);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    host = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(argv[1], nullptr, 10)));
    RECT area;
    if (!GetClientRect(host, &area))
        return 1;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = childProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CorvaneControlChild";
    RegisterClassW(&windowClass);
    HWND child = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right,
                                 area.bottom, host, nullptr, windowClass.hInstance, nullptr);
    if (!child)
        return 1;

    // Repaint now and then, as a running preview would; a thread timer keeps
    // ticking after the host takes our window with it.
    SetTimer(nullptr, 0, 200, nullptr);
    MSG message;
    while (IsWindow(host) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && IsWindow(child))
            InvalidateRect(child, nullptr, FALSE);
        DispatchMessageW(&message);
    }
    return 0;
}
