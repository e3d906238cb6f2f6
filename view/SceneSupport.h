#pragma once

#include <QByteArray>
#include <QString>

// What the scene needs of an OpenGL context: shader programs, the GLSL
// version its shaders are written in (they have no #version line: 1.10),
// and framebuffer objects where a pass draws into one. A driver short of
// them (Windows' own GL 1.1 renderer, which has no GLSL at all) must be
// found out before anything touches a shader: some crash on the first
// program they are given.
namespace SceneSupport {

struct Offer
{
    QByteArray version;  // GL_VERSION, empty when unknown
    QByteArray renderer; // GL_RENDERER
    QByteArray vendor;   // GL_VENDOR
    int glslMajor = 0;   // 0.0: no GLSL
    int glslMinor = 0;
    bool shaderPrograms = false;
    bool framebufferObjects = false;
};

// What the current context offers.
Offer ofCurrentContext();

// Empty when the offer is enough; otherwise one line saying what the driver
// offers and what is needed. needsFramebuffers: a pass draws into a buffer.
QString shortfall(const Offer &offer, bool needsFramebuffers);

// The line for a driver that makes no context at all.
QString noContext();

}
