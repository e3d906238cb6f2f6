#pragma once

#include <QObject>
#include <QScopedPointer>

class QOpenGLBuffer;

// A vertex and an index buffer drawn as one triangle strip through the
// fixed-function vertex array.
class QvGeometry : public QObject
{
    Q_OBJECT

public:
    explicit QvGeometry(QObject *parent = nullptr);
    ~QvGeometry() override;

    virtual void initialize();
    virtual void draw();

protected:
    virtual void build() = 0;

    int m_count;
    QScopedPointer<QOpenGLBuffer> m_indexBuffer;
    QScopedPointer<QOpenGLBuffer> m_vertexBuffer;
};
