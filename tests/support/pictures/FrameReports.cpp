/*
 * Drains stderr, then counts the " fps, " marks in the text gathered since, for at most 15
 * seconds.
 */
#include "FrameReports.h"

#include <QProcess>
#include <QTest>

namespace FrameReports {

bool secondsReported(QProcess &process, int seconds)
{
    process.readAllStandardError(); // the seconds before
    QByteArray said;
    return QTest::qWaitFor(
        [&] {
            said += process.readAllStandardError();
            return said.count(" fps, ") >= seconds;
        },
        15000);
}

} // namespace FrameReports
