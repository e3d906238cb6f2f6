#pragma once

#include <QImage>
#include <QRect>
#include <QVector>
#include <QVector3D>

// Measures for judging a picture of the scene as a viewer would: how much of
// it is black, how much light and shade it has, and how much fine detail.
namespace PictureMeasures {

// Share of the pixels whose brightest channel is below 24 of 255.
double blackShare(const QImage &image);

// Standard deviation of red + green + blue over the picture (0 to 765).
double contrast(const QImage &image);

// Mean difference of a channel between neighbouring pixels, across and down.
double detail(const QImage &image);

// Pixels whose colour, alpha aside, is not the given one.
int pixelsOtherThan(const QImage &image, QRgb colour);

// Mean difference of a channel between two pictures of the same size.
double meanDifference(const QImage &a, const QImage &b);

// How far a picture departs from a reference of the same size.
struct Deviation
{
    double shareWithin = 0.0; // share of the pixels whose every channel lies within the tolerance
    int largest = 0;          // largest difference of any channel of any pixel, 0 to 255
};
Deviation deviation(const QImage &image, const QImage &reference, int tolerance);

// Summed colour difference between column x and column x + distance.
int columnDifference(const QImage &image, int x, int distance);

// How two strips side by side meet at the seam left of column x: the
// difference across it, and the largest between columns a texel apart inside
// the strips near it. Strips of one picture join: the seam differs no more
// than the inside, give or take a level a row.
struct Seam
{
    int across = 0;
    int inside = 0;
    bool joins(int rows) const { return across <= inside + rows; }
};
Seam seam(const QImage &image, int x, int texel = 1);

// Mean red, green and blue over the picture.
QVector3D meanColour(const QImage &image);
// The terrain texture (0 to 5) whose mean colour is nearest the picture's:
// which texture a river is drawn with.
int nearestTexture(const QImage &picture);

// Whether the moving fixture shows at a point of a screenshot: it keeps green
// at 0.9 under the vignette, never below 40 where it draws, and its red and
// blue add up to green / 0.9; compositors' bare backgrounds are grey or dark.
bool showsMovingFixture(const QImage &shot, const QPoint &at);
// Whether it shows at the corners and the middle of every output.
bool movingFixtureCovers(const QImage &shot, const QVector<QRect> &outputs);
// Outputs of one size side by side from the left, at the top.
QVector<QRect> sideBySide(const QSize &output, int count);
// A shot of exactly that many outputs side by side, the fixture on every one.
bool movingFixtureCoversSideBySide(const QImage &shot, const QSize &output, int count);

// The differences made visible: grey growing with the largest channel's
// difference, red where it exceeds the limit.
QImage differencePicture(const QImage &image, const QImage &reference, int limit);

}
