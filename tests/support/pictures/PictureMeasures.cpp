/*
 * Measures pictures by walking every pixel, or chosen columns and points, and reducing the
 * differences to a number or a verdict. Two helpers compare colours, one summing the three
 * channels and one taking the largest, and the averages divide by pixels or by channels to suit.
 * Functions taking two pictures read both at the same coordinates, so the second must be at least
 * as large as the first. The averages need a picture that is not empty, as they divide by its
 * area.
 */
#include "PictureMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int channelDifference(QRgb p, QRgb q)
{
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
}

int largestChannelDifference(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

}

int PictureMeasures::pixelsOtherThan(const QImage &image, QRgb colour)
{
    int other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            other += (image.pixel(x, y) | 0xff000000) != colour;
    return other;
}

double PictureMeasures::blackShare(const QImage &image)
{
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The brightest channel decides: (23, 23, 23) is black, (0, 0, 24) is not.
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 24)
                ++black;
        }
    return double(black) / (image.width() * image.height());
}

double PictureMeasures::contrast(const QImage &image)
{
    double sum = 0.0;
    double squares = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double light = qRed(p) + qGreen(p) + qBlue(p);
            sum += light;
            squares += light * light;
        }
    const double count = image.width() * image.height();
    const double mean = sum / count;
    // Mean of the squares less the square of the mean; rounding can take it just below 0 on a flat
    // picture, where the root would be NaN. Half black and half white gives a mean of 382.5 and a
    // contrast of 382.5.
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

double PictureMeasures::detail(const QImage &image)
{
    double sum = 0.0;
    int pairs = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Looking only right and down takes each pair once: a 2x2 picture has 4 pairs. The
            // last column and row have no neighbour there.
            if (x + 1 < image.width()) {
                sum += channelDifference(p, image.pixel(x + 1, y));
                ++pairs;
            }
            if (y + 1 < image.height()) {
                sum += channelDifference(p, image.pixel(x, y + 1));
                ++pairs;
            }
        }
    // Each pair added three channels, so this is per channel, 0 to 255. A single pixel has no
    // pairs to divide by.
    return sum / (3.0 * pairs);
}

double PictureMeasures::meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += channelDifference(a.pixel(x, y), b.pixel(x, y));
    return sum / (3.0 * a.width() * a.height());
}

PictureMeasures::Deviation PictureMeasures::deviation(const QImage &image, const QImage &reference, int tolerance)
{
    Deviation result;
    int within = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int difference = largestChannelDifference(image.pixel(x, y), reference.pixel(x, y));
            if (difference <= tolerance)
                ++within;
            result.largest = std::max(result.largest, difference);
        }
    result.shareWithin = double(within) / (image.width() * image.height());
    return result;
}

QImage PictureMeasures::differencePicture(const QImage &image, const QImage &reference, int limit)
{
    QImage picture(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int difference = largestChannelDifference(image.pixel(x, y), reference.pixel(x, y));
            // A difference of 1 gives grey 32, and 8 or more gives white; the limit alone decides
            // what turns red.
            const int grey = std::min(255, 32 * difference); // 1/255 already shows
            picture.setPixel(x, y, difference > limit ? qRgb(255, 0, 0) : qRgb(grey, grey, grey));
        }
    return picture;
}

// Both x and x + distance must lie inside the picture. The sum grows with the height, by up to 765
// a row.
int PictureMeasures::columnDifference(const QImage &image, int x, int distance)
{
    int sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb a = image.pixel(x, y);
        const QRgb b = image.pixel(x + distance, y);
        sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    }
    return sum;
}

PictureMeasures::Seam PictureMeasures::seam(const QImage &image, int x, int texel)
{
    Seam result;
    // Samples seven places on each side, 20 to 260 columns from the seam. With x = 300 and texel 1
    // the first pairs are columns 279 and 280, and 320 and 321. The picture must reach from column
    // x - 261 to x + 260 + texel.
    for (int step = 20; step < 300; step += 40)
        result.inside = qMax(result.inside, qMax(columnDifference(image, x - 1 - step, texel),
                                                 columnDifference(image, x + step, texel)));
    // The seam itself is always measured between the touching columns x - 1 and x, whatever the
    // texel.
    result.across = columnDifference(image, x - 1, 1);
    return result;
}

bool PictureMeasures::showsMovingFixture(const QImage &shot, const QPoint &at)
{
    // A shot too small for the point, or a null one, counts as not showing it.
    if (!shot.rect().contains(at))
        return false;
    const QRgb pixel = shot.pixel(at);
    // At green 200 the fixture's red and blue add up to about 222, under the bound of 300, while a
    // grey of 200 adds up to 400 and fails.
    return qGreen(pixel) > 40 && qRed(pixel) + qBlue(pixel) < 3 * qGreen(pixel) / 2;
}

bool PictureMeasures::movingFixtureCovers(const QImage &shot, const QVector<QRect> &outputs)
{
    for (const QRect &output : outputs) {
        // The corners tested lie one pixel in from the right and bottom edges: a 1024x768 output
        // at the origin is probed at x 1022 and y 766. An empty list of outputs counts as covered.
        const QRect inside = output.adjusted(0, 0, -1, -1);
        for (const QPoint &at : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight(),
                                 inside.center()}) {
            if (!showsMovingFixture(shot, at))
                return false;
        }
    }
    return true;
}

QVector<QRect> PictureMeasures::sideBySide(const QSize &output, int count)
{
    QVector<QRect> outputs;
    for (int i = 0; i < count; ++i)
        outputs.append(QRect(QPoint(i * output.width(), 0), output));
    return outputs;
}

bool PictureMeasures::movingFixtureCoversSideBySide(const QImage &shot, const QSize &output, int count)
{
    // The exact size comes first, since points alone would not notice an extra output to the
    // right.
    return shot.size() == QSize(output.width() * count, output.height())
        && movingFixtureCovers(shot, sideBySide(output, count));
}

QVector3D PictureMeasures::meanColour(const QImage &image)
{
    QVector3D sum;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += QVector3D(qRed(p), qGreen(p), qBlue(p));
        }
    return sum / float(image.width() * image.height());
}

int PictureMeasures::nearestTexture(const QImage &picture)
{
    // The six means are computed on the first call and kept for the rest of the run.
    static QVector<QVector3D> means;
    if (means.isEmpty())
        for (int index = 0; index < 6; ++index)
            means << meanColour(QImage(QStringLiteral(CORVANE_SOURCE_DIR "/resources/iChannel%1.png").arg(index)));
    const QVector3D mean = meanColour(picture);
    int best = 0;
    // The strict comparison lets the lower index win a tie.
    for (int index = 1; index < 6; ++index)
        if (mean.distanceToPoint(means[index]) < mean.distanceToPoint(means[best]))
            best = index;
    return best;
}
