#pragma once

#include <QStringList>

enum class RunMode { Saver, Preview, Configuration };

// The second character of the first argument picks the mode; nothing else does.
RunMode selectRunMode(const QStringList &arguments);

// The settings page starts configuration as "/c:HANDLE": the text after the
// colon names the window that owns the dialog. Empty when there is none.
QString configurationOwner(const QStringList &arguments);
