#include "app/host/ModalOwner.h"

#include <QCoreApplication>
#include <QDialog>

ModalOwner::ModalOwner(QDialog *dialog, HostWindow::Handle owner)
    : m_dialog(dialog->winId())
    , m_owner(owner)
{
    m_held = HostWindow::beginModal(m_dialog, m_owner);
    if (!m_held)
        return;
    connect(dialog, &QDialog::finished, this, &ModalOwner::release);
    // Emitted while the dialog still exists: after the loop, or on Windows
    // from within the message that ends the session.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ModalOwner::release);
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
    HostWindow::endModal(m_dialog, m_owner);
}
