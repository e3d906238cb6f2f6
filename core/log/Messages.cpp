#include "core/log/Messages.h"

#include <cstdio>

namespace Messages {

QString line(const QString &message)
{
    return QStringLiteral("Corvane: ") + message;
}

void print(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(line(message)));
    // Lines of several views and modes in the order told, whatever buffers stderr.
    std::fflush(stderr);
}

}
