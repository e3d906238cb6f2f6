#pragma once

#include "app/host/HostEmbedding.h"
#include "view/surfaces/RiverWindow.h"

// The preview: draws the whole scene inside a window that another program owns,
// and ends the program once that window is gone.
class QtPreview : public RiverWindow
{
    Q_OBJECT

public:
    explicit QtPreview(const QString &hostText, QWindow *parent = nullptr);

    // Shows the preview in its host as soon as the host exists.
    void showInHost();

private:
    // The size is taken once: a settings page does not resize its preview.
    HostEmbedding m_host;
};
