#include "view/passes/FadeToBlack.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

// The frame's colour times the brightness; the alpha the shader wrote stays 1.
void FadeToBlack::draw(const QSize &viewPixels, float brightness)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glUseProgram(0);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor4f(brightness, brightness, brightness, 1.0f);
    glRectd(0.0, 0.0, viewPixels.width(), viewPixels.height());
}
