#pragma once

#include "view/passes/QvGeometry.h"

// The unit square centred on the origin.
class QvGeometryRectangle : public QvGeometry
{
    Q_OBJECT

public:
    explicit QvGeometryRectangle(QObject *parent = nullptr);

protected:
    void build() override;
};
