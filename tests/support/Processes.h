#pragma once

#include <QList>

// Processes as the kernel lists them, for tests whose program starts others.
namespace Processes {

// The processes whose parent is the given one.
QList<qint64> childrenOf(qint64 pid);

bool exists(qint64 pid);

} // namespace Processes
