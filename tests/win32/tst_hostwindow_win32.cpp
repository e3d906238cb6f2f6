// The Windows side of the preview's window operations, on real windows.
// Plain Win32, no Qt: prints each failed check and exits non-zero if any failed.

#include "platform/host/HostWindow.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Shared by check and by the tests that print their own message; main turns it into the exit code.
int failures = 0;

// Prints only on failure and then carries on, so one run can report several failed checks.
void check(bool condition, const char *what)
{
    if (!condition) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

// The pointer goes through UINT_PTR first, because static_cast can't turn a pointer into an
// integer.
HostWindow::Handle toHandle(HWND window)
{
    return static_cast<HostWindow::Handle>(reinterpret_cast<UINT_PTR>(window));
}

const wchar_t className[] = L"CorvaneTestWindow";

void registerClass()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    // Must run before createHost and createPreview, which both look the class up by name.
    RegisterClassExW(&windowClass);
}

// A framed host whose client area, not its outer size, is width x height.
HWND createHost(int width, int height)
{
    const DWORD style = WS_OVERLAPPEDWINDOW;
    // Starts as the wanted client area and is grown outwards by the frame, so left and top become
    // negative. The outer width is therefore right - left, not right alone.
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    HWND host = CreateWindowExW(0, className, L"host", style, 40, 40, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ShowWindow(host, SW_SHOWNOACTIVATE);
    return host;
}

// A top-level frameless window, as the preview is before it is embedded.
HWND createPreview()
{
    return CreateWindowExW(0, className, L"preview", WS_POPUP, 300, 300, 80, 60, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

void testParse()
{
    struct Case { const char *text; std::uint64_t handle; };
    // The answer 0 stands both for the text "0" and for refused text. The large values probe the
    // limits: 4294967296 is 2^32 and would come back as 0 if cut to 32 bits, while
    // 18446744073709551615 is the largest 64-bit value and one more is refused. Hexadecimal needs
    // its prefix, so "3c00005" is refused.
    const Case cases[] = {
        {"0", 0},
        {"131074", 131074},
        {"4294967295", 4294967295ull},
        {"4294967296", 4294967296ull},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 0},
        {"0x10", 16},
        {"0X3C00005", 0x3c00005},
        {"0xffffffffffffffff", 18446744073709551615ull},
        {"0x10000000000000000", 0},
        {"0x", 0},
        {"3c00005", 0},
        {" 42\t", 0},
        {"+42", 0},
        {"", 0},
        {"window", 0},
        {"12ab", 0},
        {"-1", 0},
    };
    for (const Case &c : cases) {
        const std::uint64_t parsed = HostWindow::parseHandle(c.text);
        if (parsed != c.handle) {
            std::printf("FAIL: parse \"%s\" gave %llu, expected %llu\n", c.text,
                        static_cast<unsigned long long>(parsed),
                        static_cast<unsigned long long>(c.handle));
            ++failures;
        }
    }
}

// The steps build on each other: the preview must be a child of the host before the host is
// destroyed, and the last checks use the host's handle after its window has gone.
void testEmbedding()
{
    const int width = 200;
    const int height = 150;
    HWND host = createHost(width, height);
    HWND preview = createPreview();
    check(host && preview, "creates the test windows");

    check(HostWindow::isWindow(toHandle(host)), "isWindow: live host");
    check(!HostWindow::isWindow(0), "isWindow: 0 names no window");

    check(HostWindow::setParent(toHandle(preview), toHandle(host)), "setParent succeeds");
    check(GetAncestor(preview, GA_PARENT) == host, "setParent: host is the parent");

    // Starts at a size no window can have, so outputs left unwritten fail the comparison below.
    int clientWidth = -1;
    int clientHeight = -1;
    check(HostWindow::clientSize(toHandle(host), clientWidth, clientHeight), "clientSize succeeds");
    if (clientWidth != width || clientHeight != height) {
        std::printf("FAIL: clientSize gave %dx%d, expected %dx%d\n", clientWidth, clientHeight,
                    width, height);
        ++failures;
    }

    // Windows destroys child windows with their parent, so this one call should end both handles.
    DestroyWindow(host);
    check(!HostWindow::isWindow(toHandle(host)), "isWindow: destroyed host");
    check(!HostWindow::isWindow(toHandle(preview)), "destroying the host takes the child along");

    int unchanged = 7;
    check(!HostWindow::clientSize(toHandle(host), unchanged, unchanged),
          "clientSize of a destroyed window fails");
    // Needs a fresh preview, since the first one went with the host; this way only the parent is
    // invalid.
    check(!HostWindow::setParent(toHandle(createPreview()), toHandle(host)),
          "setParent into a destroyed window fails");
}

} // namespace

int main()
{
    registerClass();
    testParse();
    testEmbedding();
    std::printf("%s: %d failure(s)\n", failures ? "FAILED" : "PASSED", failures);
    return failures ? 1 : 0;
}
