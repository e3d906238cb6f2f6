// The saver under a kiosk compositor that has no layer shell and maximises
// its window (cage): the fallback window fills the output with no title bar
// from the compositor or the toolkit, and its buffer holds 8 bits a channel.

#include "support/hosts/WaylandServer.h"

#include <QtTest>

#include <set>

namespace {

// The software renderer at the output's full size: the first frames are slow.
const int pictureDeadline = 90000;

// Distinct values of one channel (0 red, 1 green, 2 blue) over the picture: a
// 16-bit buffer (RGB565) holds at most 32, 64 and 32.
int levels(const QImage &image, int channel)
{
    std::set<int> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            seen.insert(channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p));
        }
    return int(seen.size());
}

// The share of the pixels in the rectangle that have its most common colour:
// a title bar or a window border is one flat colour, the river is not.
double flatShare(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = qMax(most, ++counts[image.pixel(x, y)]);
    return double(most) / (area.width() * area.height());
}

} // namespace

class TestKiosk : public QObject
{
    Q_OBJECT

private slots:
    void fillsOutputFramelessIn8Bits_data();
    void fillsOutputFramelessIn8Bits();
};

void TestKiosk::fillsOutputFramelessIn8Bits_data()
{
    QTest::addColumn<bool>("toolkitDecorations");
    // The toolkit would draw its own title bar and border.
    QTest::newRow("toolkit decorations on") << true;
    // Without them the toolkit's buffers were 16-bit where no depth was asked for.
    QTest::newRow("toolkit decorations off") << false;
}

void TestKiosk::fillsOutputFramelessIn8Bits()
{
    QFETCH(bool, toolkitDecorations);

    WaylandServer cage(WaylandServer::Compositor::Cage);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = cage.copyProgram(QStringLiteral(CORVANE_EXECUTABLE));
    QVERIFY(!program.isEmpty());
    QMap<QString, QString> extra{{QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1")}};
    if (!toolkitDecorations)
        extra.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    QVERIFY2(cage.startKiosk({program, QStringLiteral("/s")}, extra), qPrintable(cage.error()));

    // The river once it shows: a picture of many colours.
    QImage shot;
    QElapsedTimer waited;
    waited.start();
    do {
        QTest::qWait(500);
        shot = cage.screenshot();
    } while ((shot.isNull() || levels(shot, 1) < 16) && waited.elapsed() < pictureDeadline);
    QVERIFY2(!shot.isNull() && levels(shot, 1) >= 16, "the river never showed");

    const int width = shot.width();
    const int height = shot.height();
    // No title bar across the top, no border down the side or along the bottom.
    const double top = flatShare(shot, QRect(0, 0, width - 120, 24));
    const double left = flatShare(shot, QRect(0, 40, 3, height - 80));
    const double bottom = flatShare(shot, QRect(40, height - 3, width - 80, 3));
    QVERIFY2(top < 0.5 && left < 0.5 && bottom < 0.5,
             qPrintable(QStringLiteral("flat bands: top %1, left %2, bottom %3").arg(top).arg(left).arg(bottom)));

    // 8 bits a channel: far more levels than a 16-bit buffer holds.
    const int red = levels(shot, 0);
    const int green = levels(shot, 1);
    const int blue = levels(shot, 2);
    QVERIFY2(red > 48 && green > 80 && blue > 48,
             qPrintable(QStringLiteral("levels: red %1, green %2, blue %3").arg(red).arg(green).arg(blue)));
}

QTEST_GUILESS_MAIN(TestKiosk)
#include "tst_kiosk.moc"
