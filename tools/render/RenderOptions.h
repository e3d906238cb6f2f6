#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// What corvane-render is asked to do, checked before anything is drawn.
struct RenderOptions
{
    double time = 0.0; // scene time of an unbroken flight: half the seconds of running
    QSize size;
    int texture = 0;
    int screen = 0;
    int screenCount = 1;
    double scale = 1.0; // share of the size the scene is drawn at before it is spread over the picture
    int frames = 0;    // 0: one still, no timing
    QString outPath;   // may be empty only when timing
    QString fragmentPath; // empty: the built-in fragment shader
};

// Fills options from the command line; returns an error message, empty when
// the arguments are usable. Exits for --help.
QString parseRenderOptions(const QStringList &arguments, RenderOptions &options);
