#include "app/ModalOwner.h"

#include <QCoreApplication>
#include <QDialog>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

ModalOwner::ModalOwner(QDialog *dialog, HostWindow::Handle owner)
    : m_dialog(dialog->winId())
    , m_owner(owner)
{
    m_held = HostWindow::beginModal(m_dialog, m_owner);
    if (!m_held)
        return;
    connect(dialog, &QDialog::finished, this, &ModalOwner::release);
    // Emitted once the loop has ended, while the dialog still exists.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ModalOwner::release);
#ifdef Q_OS_WIN
    QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

ModalOwner::~ModalOwner()
{
    release();
}

void ModalOwner::release()
{
    if (!m_held)
        return;
    m_held = false;
#ifdef Q_OS_WIN
    QCoreApplication::instance()->removeNativeEventFilter(this);
#endif
    HostWindow::endModal(m_dialog, m_owner);
}

#ifdef Q_OS_WIN
bool ModalOwner::nativeEventFilter(const QByteArray &, void *message, long *)
{
    // Windows may end the process as soon as this message is answered, before
    // the event loop returns.
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_ENDSESSION && msg->wParam)
        release();
    return false;
}
#endif
