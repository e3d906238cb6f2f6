#pragma once

#include <QByteArray>

// How many samples a pixel the views ask for. The scene is one quad over the
// whole view, so samples smooth no edge; on a GPU they cost little and stay,
// but a software renderer pays for each of them in every frame.
namespace ViewSamples {

// Samples a view asks for on the renderer GL_RENDERER and GL_VENDOR name.
int forRenderer(const QByteArray &renderer, const QByteArray &vendor);
bool isSoftwareRenderer(const QByteArray &renderer, const QByteArray &vendor);

// Finds the renderer once (DriverProbe), before the first view is made: the
// application must exist. Later calls return at once.
void probe();

// The renderer the probe found ("unknown" when it could not make a context).
QByteArray renderer();

// The samples every view asks for: CORVANE_SAMPLES=N when set (for
// measurements), otherwise the choice for the renderer; probes first if
// nothing has.
int count();

}
