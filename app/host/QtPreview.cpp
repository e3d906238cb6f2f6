/*
 * Passes the parsed host handle to its HostEmbedding, which does the waiting, embedding and
 * watching.
 */
#include "app/host/QtPreview.h"

QtPreview::QtPreview(const QString &hostText, QWindow *parent)
    : RiverWindow(0, 1, parent)
    , m_host(this, HostWindow::parseHandle(hostText.toStdString()), HostEmbedding::Size::TakenOnce)
{
}

void QtPreview::showInHost()
{
    m_host.showWhenHostExists();
}
