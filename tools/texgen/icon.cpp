/*
 * Computes the program icon as a picture of rippled water and packs it as PNG or .ico bytes. For
 * each sample a ray is cast from the eye to the water plane, the surface there is tilted by the
 * ripples, and the reflected sky is mixed with a deep water colour. The samples are averaged into
 * one master picture, which is made on first use and kept. Each icon size scales that master
 * between black bars, and the result is then encoded for its file.
 */
#include "icon.h"

#include "noise.h"

#include <QBuffer>
#include <QDataStream>

#include <algorithm>
#include <cmath>

namespace texgen {

namespace {

constexpr int MasterSize = 256;

struct Vec3
{
    double x, y, z;
};

// The vector must not have zero length, as nothing guards the division.
Vec3 normalised(Vec3 v)
{
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Slope of the rippled surface at (x, z) on the water plane: a few wind
// wave trains plus a noisy chop.
void rippleSlope(double x, double z, double &sx, double &sz)
{
    struct Wave
    {
        double kx, kz, amplitude, phase;
    };
    static const Wave waves[] = {{2.2, 10.2, 0.022, 0.3}, {-4.0, 14.6, 0.014, 1.9}, {6.6, 16.4, 0.009, 4.1},
                                 {-8.2, 21.4, 0.0055, 2.6}, {1.2, 29.0, 0.004, 5.3}, {13.6, 24.2, 0.0025, 0.8}};
    sx = sz = 0.0;
    for (const Wave &w : waves) {
        // A wave of height a * sin(kx * x + kz * z + phase) has the slope a * cos(...) times kx
        // along x and times kz along z, so the cosine part is shared.
        const double c = w.amplitude * std::cos(w.kx * x + w.kz * z + w.phase);
        sx += c * w.kx;
        sz += c * w.kz;
    }
    // The noise repeats every 4 units of the plane. Subtracting the floor keeps the coordinate
    // from 0 to 1 for negative positions too: x = -1 gives 0.75.
    const float u = float(x / 4.0 - std::floor(x / 4.0)), v = float(z / 4.0 - std::floor(z / 4.0));
    const float e = 0.002f;
    const float n = fbm(u, v, 16, 3, 0.5f, 901);
    // A forward difference over e gives the slope per unit of u; as u is x / 4, dividing by 4
    // makes it a slope per unit of x.
    sx += 0.04 * (fbm(u + e, v, 16, 3, 0.5f, 901) - n) / e / 4.0;
    sz += 0.04 * (fbm(u, v + e, 16, 3, 0.5f, 901) - n) / e / 4.0;
}

// Cloudy sky seen in the water: brighter towards the horizon, with cloud
// banks that the ripples break up into bright and dark streaks.
Vec3 sky(Vec3 dir)
{
    // The lower bound keeps the divisions by up finite for rays at or below the horizon.
    const double up = std::clamp(dir.y, 0.02, 1.0);
    const double t = std::pow(1.0 - up, 3.0);
    // Where the ray meets a flat layer overhead, so clouds crowd together towards the horizon.
    const float cu = float(dir.x / up * 0.08), cv = float(dir.z / up * 0.08);
    const double cloud = std::clamp(0.5 + 0.9 * fbm(cu - std::floor(cu), cv - std::floor(cv), 3, 4, 0.5f, 902), 0.0, 1.0);
    const double c = 0.1 + 0.9 * cloud;
    return {0.30 + 0.45 * c + 0.2 * t, 0.38 + 0.42 * c + 0.18 * t, 0.48 + 0.36 * c + 0.15 * t};
}

QRgb waterPixel(double px, double py, int width, int height)
{
    // Camera a little above the water, looking down at it obliquely.
    const Vec3 eye{0.0, 1.0, 0.0};
    // Both offsets run from -0.6 to 0.6. As sy grows down the picture, the ray steepens: its y
    // before normalising goes from -0.33 at the top to -1.17 at the bottom. It stays negative, so
    // each ray hits the water in front of the eye.
    const double sx = (px / width - 0.5) * 1.2;
    const double sy = (py / height - 0.5) * 1.2;
    const Vec3 dir = normalised({sx, -0.75 - sy * 0.7, 1.0 - 0.3 * sy});
    // Solves eye.y + t * dir.y = 0. In the middle column the top edge lands at z = 1.18 / 0.33,
    // about 3.6, and the bottom edge at 0.82 / 1.17, about 0.7.
    const double t = -eye.y / dir.y;
    const double x = eye.x + t * dir.x;
    const double z = eye.z + t * dir.z;
    double slopeX, slopeZ;
    rippleSlope(x, z, slopeX, slopeZ);
    const Vec3 normal = normalised({-slopeX, 1.0, -slopeZ});
    // Negated because the ray points down at the surface while the normal points up; the
    // reflection below relies on this sign.
    const double cosine = -dot(dir, normal);
    Vec3 reflected{dir.x + 2.0 * cosine * normal.x, dir.y + 2.0 * cosine * normal.y,
                   dir.z + 2.0 * cosine * normal.z};
    // Schlick's approximation: 0.02 looking straight down, rising to 1 at a grazing angle.
    const double fresnel = 0.02 + 0.98 * std::pow(1.0 - std::clamp(cosine, 0.0, 1.0), 5.0);
    const Vec3 deep{0.10, 0.15, 0.19};
    const Vec3 s = sky(normalised(reflected));
    // The added 0.5 keeps the sky's share at 0.52 or more, even looking straight down.
    const double f = std::clamp(0.5 + fresnel, 0.0, 1.0);
    const Vec3 c{deep.x + (s.x - deep.x) * f, deep.y + (s.y - deep.y) * f, deep.z + (s.z - deep.z) * f};
    // The exponent lifts the mid-tones: 0.5 becomes about 0.648, which is level 165.
    auto level = [](double linear) { return int(std::lround(255.0 * std::pow(std::clamp(linear, 0.0, 1.0), 1.0 / 1.6))); };
    return qRgb(level(c.x), level(c.y), level(c.z));
}

// 256 gives 20, 48 gives 4 and 16 gives 1; the minimum keeps a bar at tiny sizes.
int barHeight(int size)
{
    return std::max(1, int(std::lround(size * 0.08)));
}

// The water area of the 256 icon, supersampled.
QImage masterWater()
{
    const int height = MasterSize - 2 * barHeight(MasterSize);
    QImage image(MasterSize, height, QImage::Format_ARGB32);
    const int n = 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < MasterSize; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Samples the centres of a 4 by 4 grid inside the pixel, at offsets 0.125,
                    // 0.375, 0.625 and 0.875.
                    const QRgb c = waterPixel(x + (i + 0.5) / n, y + (j + 0.5) / n, MasterSize, height);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            image.setPixel(x, y, qRgb(r / (n * n), g / (n * n), b / (n * n)));
        }
    return image;
}

// Expects a square image, since the width also serves as the height.
QByteArray bitmapEntry(const QImage &image)
{
    const int size = image.width();
    // The mask has one bit per pixel, with rows padded to 4 bytes: 48 pixels need 8 bytes, 16 need
    // 4.
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // BITMAPINFOHEADER; the height covers the colour rows and the mask rows.
    out << quint32(40) << qint32(size) << qint32(2 * size) << quint16(1) << quint16(32) << quint32(0)
        << quint32(size * size * 4 + maskStride * size) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // A bitmap with a positive height stores its bottom row first, and each pixel as blue, green,
    // red, alpha.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = image.pixel(x, y);
            out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(qAlpha(c));
        }
    // AND mask: all zero, every pixel opaque.
    for (int i = 0; i < maskStride * size; ++i)
        out << quint8(0);
    return bytes;
}

QByteArray pngEntry(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return bytes;
}

} // namespace

QImage iconImage(int size)
{
    static const QImage water = masterWater();
    const int bar = barHeight(size);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 255));
    // The aspect ratio is ignored because the rounded bars change the proportions, and the water
    // must fill exactly the space between them: at 48 that is 48 by 40.
    const QImage scaled = size == MasterSize
                              ? water
                              : water.scaled(size, size - 2 * bar, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, bar + y, scaled.pixel(x, y) | 0xff000000U);
    return image;
}

QByteArray iconPng(int size)
{
    return pngEntry(iconImage(size));
}

QByteArray icoFile()
{
    const int sizes[] = {256, 128, 64, 48, 32, 16};
    const int count = int(std::size(sizes));
    QList<QByteArray> entries;
    for (int size : sizes)
        entries << (size == 256 ? iconPng(size) : bitmapEntry(iconImage(size)));

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(count);
    // The pictures follow a 6-byte header and 16 bytes per directory entry, so with six sizes the
    // first starts at 102.
    quint32 offset = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        // The size field is one byte, and the format uses 0 for 256.
        const quint8 side = sizes[i] == 256 ? 0 : quint8(sizes[i]);
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(entries[i].size())
            << offset;
        offset += quint32(entries[i].size());
    }
    // Must keep the directory's order, on which the offsets depend. The stream's << would put a
    // length before each array.
    for (const QByteArray &entry : entries)
        out.writeRawData(entry.constData(), entry.size());
    return bytes;
}

} // namespace texgen
