#pragma once

#include "core/Answer.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

class QWindow;

// Whether Windows shows this session's desktop: the console display off
// (GUID_CONSOLE_DISPLAY_STATE: off, on, or dimmed, which is still seen),
// and the session locked or its console disconnected (WTS notifications).
// Both are told to a window: each watched window registers for them, and
// the messages are read from the toolkit's native events.
class WindowsDisplay : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowsDisplay(QObject *parent = nullptr);
    ~WindowsDisplay() override;

    bool isOff() const { return m_off.value(); }
    bool isLocked() const { return m_locked.value(); }

    // The windows told of the changes, in place of any before.
    void watch(const QList<QWindow *> &windows);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void changed();

private:
    void unregister();

    QList<void *> m_windows;       // HWND, registered for session changes
    QList<void *> m_notifications; // HPOWERNOTIFY, one for each window
    bool m_sessionLocked = false;
    bool m_disconnected = false; // nowhere to show, neither console nor remote
    Answer m_off;
    Answer m_locked; // either of the two
};
