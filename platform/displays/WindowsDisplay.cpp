/*
 * Learns of display power and session changes from window messages and keeps them as two answers,
 * off and locked. watch() registers the windows with Windows, whose messages then pass through
 * nativeEventFilter() on their way to the toolkit. There a power message sets m_off directly,
 * while session messages first update two flags that are combined into m_locked. A change of
 * either answer is passed on as changed(). Before watch() is called no window is registered here.
 */
#include "platform/displays/WindowsDisplay.h"

#include <QCoreApplication>
#include <QWindow>

#include <qt_windows.h>
#include <wtsapi32.h>

namespace {

// GUID_CONSOLE_DISPLAY_STATE's data.
constexpr DWORD displayOff = 0;

} // namespace

WindowsDisplay::WindowsDisplay(QObject *parent)
    : QObject(parent)
{
    connect(&m_off, &Answer::changed, this, &WindowsDisplay::changed);
    connect(&m_locked, &Answer::changed, this, &WindowsDisplay::changed);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsDisplay::~WindowsDisplay()
{
    unregister();
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

// The lists are emptied as well, so a second call, such as the destructor's after watch(), does
// not unregister a handle twice.
void WindowsDisplay::unregister()
{
    for (void *notification : qAsConst(m_notifications))
        UnregisterPowerSettingNotification(static_cast<HPOWERNOTIFY>(notification));
    for (void *window : qAsConst(m_windows))
        WTSUnRegisterSessionNotification(static_cast<HWND>(window));
    m_notifications.clear();
    m_windows.clear();
}

// Registering sends the current display state at once, so nothing is lost
// between registering and the first message.
void WindowsDisplay::watch(const QList<QWindow *> &windows)
{
    unregister();
    for (QWindow *window : windows) {
        // winId() creates the native window if there is none yet, so watching a window can bring
        // its handle into being.
        const HWND handle = reinterpret_cast<HWND>(window->winId());
        const HPOWERNOTIFY notification
            = RegisterPowerSettingNotification(handle, &GUID_CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE);
        // The two registrations can fail independently, so each success goes into its own list and
        // only what was registered is undone.
        if (notification)
            m_notifications.append(notification);
        if (WTSRegisterSessionNotification(handle, NOTIFY_FOR_THIS_SESSION))
            m_windows.append(handle);
    }
}

bool WindowsDisplay::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_POWERSETTINGCHANGE && msg->lParam) {
        const auto *setting = reinterpret_cast<const POWERBROADCAST_SETTING *>(msg->lParam);
        // The message also carries other power settings, so the GUID is compared, and the length
        // checked, before the data is read as a DWORD. Only 0 means off; on and dimmed both give
        // false.
        if (IsEqualGUID(setting->PowerSetting, GUID_CONSOLE_DISPLAY_STATE) && setting->DataLength >= sizeof(DWORD))
            m_off.set(*reinterpret_cast<const DWORD *>(setting->Data) == displayOff);
    } else if (msg->message == WM_WTSSESSION_CHANGE) {
        // Lock and connection are kept apart because they overlap: after lock, disconnect and
        // reconnect, m_disconnected is false but m_sessionLocked still holds m_locked true.
        switch (msg->wParam) {
        case WTS_SESSION_LOCK:
            m_sessionLocked = true;
            break;
        case WTS_SESSION_UNLOCK:
            m_sessionLocked = false;
            break;
        case WTS_CONSOLE_DISCONNECT:
        case WTS_REMOTE_DISCONNECT:
            m_disconnected = true;
            break;
        case WTS_CONSOLE_CONNECT:
        case WTS_REMOTE_CONNECT:
            m_disconnected = false;
            break;
        default:
            break;
        }
        m_locked.set(m_sessionLocked || m_disconnected);
    }
    // Others may want them too.
    return false;
}
