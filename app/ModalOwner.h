#pragma once

#include "app/HostWindow.h"

#include <QObject>
#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#endif

class QDialog;

// Holds a window of another program (the settings page that started us) as the
// owner of our dialog, modal to it, and gives it back on every way out: the
// dialog finishing, a quit request or signal ending the event loop, the session
// ending, or this object going away.
class ModalOwner : public QObject
#ifdef Q_OS_WIN
    , public QAbstractNativeEventFilter
#endif
{
    Q_OBJECT

public:
    // Does nothing when the owner names no window: the dialog stays on its own.
    ModalOwner(QDialog *dialog, HostWindow::Handle owner);
    ~ModalOwner() override;

    bool holds() const { return m_held; }

#ifdef Q_OS_WIN
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
#endif

private:
    void release();

    HostWindow::Handle m_dialog;
    HostWindow::Handle m_owner;
    bool m_held = false;
};
