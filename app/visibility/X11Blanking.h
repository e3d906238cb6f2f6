#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;
typedef struct _XDisplay Display;

// Whether the X server has blanked the screen: its own screen saver on
// (the MIT-SCREEN-SAVER extension, which tells when it changes), or the
// monitors put to sleep by DPMS (asked every few seconds: it tells nothing).
// On a connection of its own.
class X11Blanking : public QObject
{
    Q_OBJECT

public:
    // changed: called when the answer of isBlanked changes.
    explicit X11Blanking(const std::function<void()> &changed);
    ~X11Blanking() override;

    bool isBlanked() const { return m_saverOn || m_monitorsOff; }

private:
    void readEvents();
    bool monitorsOff() const;
    void update(bool saverOn, bool monitorsOff);

    std::function<void()> m_changed;
    Display *m_display = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_poll;
    int m_eventBase = 0;
    bool m_saverOn = false;
    bool m_monitorsOff = false;
};
