// A stand-in for the Windows screen-saver settings page under Wine: it owns a
// window for Corvane to draw into or to be owned by, and answers commands on
// standard input with one line each on standard output.
//   state        -> "enabled E owned N children C child WxH at X,Y" (child: the first child window)
//   resize W H   -> "resized"   (the client area becomes W x H)
//   destroy      -> "destroyed"
//   post-quit    -> "posted N"  (WM_QUIT to the thread of each of N owned windows, as a quit request)
//   end-session  -> "ended N"   (the log-off messages to each of N owned windows)
//   quit         -> ends the program
// It starts by printing "hwnd H origin X,Y": the handle in decimal and the
// client area's top left corner on the screen.

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const UINT commandMessage = WM_APP + 1;
const wchar_t className[] = L"CorvaneHostWindow";
HWND host = nullptr;

void reply(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

struct Owned
{
    HWND owner;
    int count;
    HWND windows[16];
};

BOOL CALLBACK countOwned(HWND window, LPARAM data)
{
    Owned *owned = reinterpret_cast<Owned *>(data);
    if (GetWindow(window, GW_OWNER) == owned->owner && IsWindowVisible(window)) {
        if (owned->count < 16)
            owned->windows[owned->count] = window;
        ++owned->count;
    }
    return TRUE;
}

Owned ownedWindows()
{
    Owned owned = {host, 0, {}};
    EnumWindows(countOwned, reinterpret_cast<LPARAM>(&owned));
    if (owned.count > 16)
        owned.count = 16;
    return owned;
}

// As when the user logs off: asked first, then told the session ends.
void endSession(HWND window)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
}

void reportState()
{
    if (!IsWindow(host)) {
        reply("gone");
        return;
    }
    const Owned owned = ownedWindows();
    int children = 0;
    for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++children;
    RECT rect = {0, 0, 0, 0};
    POINT origin = {0, 0};
    if (HWND child = GetWindow(host, GW_CHILD)) {
        GetClientRect(child, &rect);
        MapWindowPoints(child, host, &origin, 1);
    }
    reply("enabled %d owned %d children %d child %ldx%ld at %ld,%ld", IsWindowEnabled(host) ? 1 : 0,
          owned.count, children, rect.right, rect.bottom, origin.x, origin.y);
}

void resizeClient(int width, int height)
{
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, GetWindowLongW(host, GWL_STYLE), FALSE, GetWindowLongW(host, GWL_EXSTYLE));
    SetWindowPos(host, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs on the GUI thread: commands arrive as posted messages.
void runCommand(const std::string &line)
{
    int width = 0;
    int height = 0;
    if (line == "state") {
        reportState();
    } else if (std::sscanf(line.c_str(), "resize %d %d", &width, &height) == 2) {
        resizeClient(width, height);
        reply("resized");
    } else if (line == "destroy") {
        DestroyWindow(host);
        reply("destroyed");
    } else if (line == "post-quit") {
        const Owned owned = ownedWindows();
        for (int i = 0; i < owned.count; ++i)
            PostThreadMessageW(GetWindowThreadProcessId(owned.windows[i], nullptr), WM_QUIT, 0, 0);
        reply("posted %d", owned.count);
    } else if (line == "end-session") {
        const Owned owned = ownedWindows();
        for (int i = 0; i < owned.count; ++i)
            endSession(owned.windows[i]);
        reply("ended %d", owned.count);
    } else if (line == "quit") {
        PostQuitMessage(0);
    } else {
        reply("unknown command");
    }
}

DWORD WINAPI readCommands(LPVOID thread)
{
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        buffer[std::strcspn(buffer, "\r\n")] = '\0';
        PostThreadMessageW(*static_cast<DWORD *>(thread), commandMessage, 0,
                           reinterpret_cast<LPARAM>(new std::string(buffer)));
    }
    PostThreadMessageW(*static_cast<DWORD *>(thread), commandMessage, 0,
                       reinterpret_cast<LPARAM>(new std::string("quit")));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int width = argc > 1 ? std::atoi(argv[1]) : 320;
    const int height = argc > 2 ? std::atoi(argv[2]) : 200;

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // Magenta: no frame of the scene looks like this, so an empty host shows.
    windowClass.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    host = CreateWindowExW(0, className, L"Corvane host", style, 40, 40, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(host, SW_SHOWNORMAL);
    UpdateWindow(host);
    POINT origin = {0, 0};
    ClientToScreen(host, &origin);
    reply("hwnd %llu origin %ld,%ld", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(host)),
          origin.x, origin.y);

    DWORD guiThread = GetCurrentThreadId();
    CreateThread(nullptr, 0, readCommands, &guiThread, 0, nullptr);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == commandMessage) {
            std::string *line = reinterpret_cast<std::string *>(message.lParam);
            runCommand(*line);
            delete line;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
