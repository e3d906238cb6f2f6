#pragma once

#include <QImage>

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

// The differences made visible: grey growing with the largest channel's
// difference, red where it exceeds the limit.
QImage differencePicture(const QImage &image, const QImage &reference, int limit);

}
