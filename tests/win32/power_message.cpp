// Tells the saver's windows what Windows tells them when the displays go off
// or come back, or the session is locked: Wine sends none of these itself.
// The power setting travels by pointer, so it is written into the saver's own
// memory first, as the system's copy would be.
// Usage: power_message.exe off|on|dimmed|lock|unlock
// Prints how many windows were told; exits 1 when none was found.

// The power settings' GUIDs are defined here, not in a library.
#include <initguid.h>
#include <windows.h>
#include <wtsapi32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

std::vector<HWND> riverWindows;

// The toolkit's top-level windows, which only the saver has on this desktop.
BOOL CALLBACK collect(HWND window, LPARAM)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    if (IsWindowVisible(window) && std::wcsncmp(name, L"Qt", 2) == 0 && std::wcsstr(name, L"QWindow"))
        riverWindows.push_back(window);
    return TRUE;
}

bool tellDisplayState(HWND window, DWORD state)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    if (!target)
        return false;
    const SIZE_T size = sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD);
    std::vector<unsigned char> bytes(size);
    auto *setting = reinterpret_cast<POWERBROADCAST_SETTING *>(bytes.data());
    setting->PowerSetting = GUID_CONSOLE_DISPLAY_STATE;
    setting->DataLength = sizeof(DWORD);
    std::memcpy(setting->Data, &state, sizeof(DWORD));
    void *remote = VirtualAllocEx(target, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool told = remote && WriteProcessMemory(target, remote, bytes.data(), size, nullptr);
    DWORD_PTR answer = 0;
    told = told
        && SendMessageTimeoutW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(remote),
                               SMTO_ABORTIFHUNG, 5000, &answer);
    if (remote)
        VirtualFreeEx(target, remote, 0, MEM_RELEASE);
    CloseHandle(target);
    return told;
}

bool tellSession(HWND window, WPARAM change)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_WTSSESSION_CHANGE, change, WTSGetActiveConsoleSessionId(), SMTO_ABORTIFHUNG,
                               5000, &answer);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *what = argv[1];
    EnumWindows(collect, 0);
    int told = 0;
    for (HWND window : riverWindows) {
        bool ok = false;
        if (std::strcmp(what, "off") == 0)
            ok = tellDisplayState(window, 0);
        else if (std::strcmp(what, "on") == 0)
            ok = tellDisplayState(window, 1);
        else if (std::strcmp(what, "dimmed") == 0)
            ok = tellDisplayState(window, 2);
        else if (std::strcmp(what, "lock") == 0)
            ok = tellSession(window, WTS_SESSION_LOCK);
        else if (std::strcmp(what, "unlock") == 0)
            ok = tellSession(window, WTS_SESSION_UNLOCK);
        else
            return 2;
        told += ok ? 1 : 0;
    }
    std::printf("%d\n", told);
    std::fflush(stdout);
    return told > 0 ? 0 : 1;
}
