/*
 * Turns a texture's index into its file name and resource path: 2 gives iChannel2.png and
 * :/iChannel2.png, with no range check.
 */
#include "core/settings/Textures.h"

namespace Textures {

QStringList nameList()
{
    QStringList list;
    for (const char *name : names)
        list << QLatin1String(name);
    return list;
}

QString fileName(int index)
{
    return QStringLiteral("iChannel%1.png").arg(index);
}

QString resourcePath(int index)
{
    return QStringLiteral(":/") + fileName(index);
}

}
