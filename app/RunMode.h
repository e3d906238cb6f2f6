#pragma once

#include <QStringList>

enum class RunMode { Saver, Preview, Configuration };

// The second character of the first argument picks the mode; nothing else does.
RunMode selectRunMode(const QStringList &arguments);
