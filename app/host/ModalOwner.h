#pragma once

#include "platform/host/HostWindow.h"

#include <QObject>

class QDialog;

// Holds a window of another program (the settings page that started us) as the
// owner of our dialog, modal to it, and gives it back on every way out: the
// dialog finishing, the event loop ending (a quit request, a signal, or the
// session ending, where Windows ends the process right after aboutToQuit), or
// this object going away.
class ModalOwner : public QObject
{
    Q_OBJECT

public:
    // Does nothing when the owner names no window: the dialog stays on its own.
    ModalOwner(QDialog *dialog, HostWindow::Handle owner);
    ~ModalOwner() override;

private:
    void release();

    HostWindow::Handle m_dialog;
    HostWindow::Handle m_owner;
    bool m_held = false;
};
