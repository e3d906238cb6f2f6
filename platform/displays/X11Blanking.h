#pragma once

#include "core/Answer.h"

#include <QObject>
#include <QTimer>

typedef union _XEvent XEvent;

// Whether the X server has blanked the screen: its own screen saver on
// (the MIT-SCREEN-SAVER extension, which tells when it changes), or the
// monitors put to sleep by DPMS (asked twice a second: it tells nothing).
// On the process's X11Connection.
class X11Blanking : public QObject
{
    Q_OBJECT

public:
    explicit X11Blanking(QObject *parent = nullptr);

    bool isBlanked() const { return m_blanked.value(); }

signals:
    void changed();

private:
    void eventRead(XEvent &event);
    bool monitorsOff() const;
    void update();

    QTimer m_poll;
    int m_eventBase = -1; // none without the extension
    bool m_saverOn = false;
    bool m_monitorsOff = false;
    Answer m_blanked;
};
