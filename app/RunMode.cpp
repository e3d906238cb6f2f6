/*
 * Reads the run mode and the owner's handle from fixed positions in the first argument: "/c:123"
 * gives Configuration and "123".
 */
#include "app/RunMode.h"

RunMode selectRunMode(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return RunMode::Configuration;
    const QString &mode = arguments.at(1);
    if (mode.size() < 2)
        return RunMode::Configuration;
    // A character outside Latin-1 becomes 0 here and falls to the default.
    switch (mode.at(1).toLower().toLatin1()) {
    case 's':
        return RunMode::Saver;
    case 'p':
        return RunMode::Preview;
    default:
        return RunMode::Configuration;
    }
}

QString configurationOwner(const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments.at(1).size() < 3 || arguments.at(1).at(2) != QLatin1Char(':'))
        return QString();
    return arguments.at(1).mid(3);
}
