#pragma once

#include "view/SceneSupport.h"

#include <QByteArray>
#include <QString>

// What the OpenGL driver offers this process, found once from a context of
// its own on an offscreen surface, before the first view is made: the
// choice of samples and whether the scene can be drawn both follow from it.
namespace DriverProbe {

struct Findings
{
    bool context = false;              // false: no context could be made
    QByteArray renderer = "unknown";   // GL_RENDERER
    QByteArray vendor;                 // GL_VENDOR
    SceneSupport::Offer offer;         // what the scene needs of it, offered or not
    QString shortfall;                 // empty when the scene can be drawn straight
    QString framebufferShortfall;      // the same for a view that draws into a buffer
};

// Probes on the first call (the application must exist); later calls return
// the same findings at once.
const Findings &findings();

// SceneSupport::shortfall() for the probe's context, for a mode that decides
// before it makes its views; the application must exist. A line is written
// to Corvane.log as well, as a view that finds it does.
QString shortfall(bool needsFramebuffers);

}
