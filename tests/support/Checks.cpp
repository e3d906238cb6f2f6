/*
 * Turns a picture measurement and the end of a process into QtTest verdicts, with the measured
 * values or the process's own errors as the failure text.
 */
#include "support/Checks.h"

#include "support/pictures/PictureMeasures.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

namespace Checks {

void verifySeam(const QImage &shot, int x, int texel)
{
    const PictureMeasures::Seam seam = PictureMeasures::seam(shot, x, texel);
    QVERIFY2(seam.joins(shot.height()),
             qPrintable(QStringLiteral("seam at %1: %2, inside %3").arg(x).arg(seam.across).arg(seam.inside)));
}

void verifyRefused(QProcess &second, const QByteArray &says, int timeout)
{
    QVERIFY2(second.waitForFinished(timeout), "the second one did not end");
    const QByteArray errors = second.readAllStandardError();
    // Checked before the exit code, which means nothing after a crash.
    QVERIFY2(second.exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(second.exitCode(), 1);
    // Splitting empty output still gives one empty item, so the text check is what catches
    // silence.
    const QList<QByteArray> said = errors.trimmed().split('\n');
    QVERIFY2(said.size() == 1 && said.first().contains(says), errors.constData());
}

}
