#pragma once

#include <QByteArray>

class QImage;
class QProcess;

// Checks several tests share. Each fails the running test and says why; the
// caller returns when QTest::currentTestFailed() after it.
namespace Checks {

// Two strips side by side in a shot meet at column x as one moment of one
// picture (PictureMeasures::seam).
void verifySeam(const QImage &shot, int x, int texel = 1);

// A second process, started while the first runs, is refused: it ends by
// itself with status 1 and one line on stderr that says so.
void verifyRefused(QProcess &second, const QByteArray &says, int timeout = 30000);

}
