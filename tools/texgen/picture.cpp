/*
 * Holds square, wrapping grids of colours and heights, and turns a finished picture into PNG
 * bytes. Both grids are filled by sampling a function at pixel centres, and their wrapping lookups
 * let blur and lighting work across the edges without a seam. Calibration condenses each channel
 * into a histogram, finds an offset and slope by nested bisection, then applies to the pixels the
 * same rounding and clamping that the search measured. The PNG writer filters and compresses the
 * rows five ways and keeps the smallest stream.
 */
#include "picture.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cmath>

namespace texgen {

Rgb operator+(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Rgb operator*(Rgb a, float s)
{
    return {a.r * s, a.g * s, a.b * s};
}

Rgb mix(Rgb a, Rgb b, float t)
{
    // t is not clamped, so values outside 0 to 1 extrapolate beyond a or b.
    return a * (1.0f - t) + b * t;
}

float smoothStep(float e0, float e1, float x)
{
    // The edges must differ, as their distance is the divisor. For edges 0 and 1, x = 0.25 gives
    // 0.0625 * 2.5 = 0.156.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

namespace {

int wrap(int i, int n)
{
    const int r = i % n;
    return r < 0 ? r + n : r;
}

} // namespace

Picture::Picture(int size) : m_size(size), m_pixels(size_t(size) * size) {}

Rgb &Picture::at(int x, int y)
{
    // Widening to size_t first keeps the row offset from overflowing int. Column -1 reads the last
    // column, and column m_size the first.
    return m_pixels[size_t(wrap(y, m_size)) * m_size + wrap(x, m_size)];
}

Rgb Picture::at(int x, int y) const
{
    return m_pixels[size_t(wrap(y, m_size)) * m_size + wrap(x, m_size)];
}

void Picture::fill(const std::function<Rgb(float, float)> &shade)
{
    // The half-pixel shift keeps u and v strictly between 0 and 1: at size 512 they run from
    // 1/1024 to 1023/1024.
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x)
            at(x, y) = shade((x + 0.5f) / m_size, (y + 0.5f) / m_size);
}

Picture Picture::tiled(int n) const
{
    Picture result(m_size * n);
    // Coordinates past the source size wrap in the source lookup, which does the repeating.
    for (int y = 0; y < result.size(); ++y)
        for (int x = 0; x < result.size(); ++x)
            result.at(x, y) = at(x, y);
    return result;
}

Plane::Plane(int size) : m_size(size), m_values(size_t(size) * size) {}

float &Plane::at(int x, int y)
{
    return m_values[size_t(wrap(y, m_size)) * m_size + wrap(x, m_size)];
}

float Plane::at(int x, int y) const
{
    return m_values[size_t(wrap(y, m_size)) * m_size + wrap(x, m_size)];
}

void Plane::fill(const std::function<float(float, float)> &value)
{
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x)
            at(x, y) = value((x + 0.5f) / m_size, (y + 0.5f) / m_size);
}

Plane Plane::blurred(int radius) const
{
    // Two passes of a separable box filter approximate a soft Gaussian.
    Plane a = *this;
    for (int pass = 0; pass < 2; ++pass) {
        // Each direction needs its own destination, since writing in place would feed blurred
        // values into later sums. The rows go from a to h, then the columns from h back to a.
        // Radius 1 over both passes weighs five neighbours 1, 2, 3, 2, 1 out of 9 along each axis.
        Plane h(m_size);
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x) {
                float s = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                    s += a.at(x + k, y);
                h.at(x, y) = s / (2 * radius + 1);
            }
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x) {
                float s = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                    s += h.at(x, y + k);
                a.at(x, y) = s / (2 * radius + 1);
            }
    }
    return a;
}

Plane Plane::lit(float strength, float lx, float ly, float lz) const
{
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    Plane result(m_size);
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x) {
            // The normal is (nx, ny, 1), tilted away from rising ground. The difference spans two
            // pixels and is not halved, so strength includes that factor. Flat ground gives lz /
            // ll, and slopes facing away from the light are cut to 0. The light vector must not be
            // zero.
            const float nx = -strength * (at(x + 1, y) - at(x - 1, y));
            const float ny = -strength * (at(x, y + 1) - at(x, y - 1));
            const float nl = std::sqrt(nx * nx + ny * ny + 1.0f);
            result.at(x, y) = std::max(0.0f, (nx * lx + ny * ly + lz) / (nl * ll));
        }
    return result;
}

namespace {

constexpr int Bins = 4096;

// The share of pixels in each of the equal bins between low and high. The solver works on these
// bins instead of the pixels, so its cost does not depend on the picture size.
struct Histogram
{
    float low = 0.0f;
    float high = 1.0f;
    std::vector<double> weight = std::vector<double>(Bins, 0.0);

    float centre(int i) const { return low + (high - low) * (i + 0.5f) / Bins; }
};

double quantised(double a, double b, float x)
{
    // Rounds to a whole 8-bit level and returns it as a fraction: a = 0, b = 1, x = 0.5 gives 128
    // / 255. The solver and the final image both use this, so clipping and rounding are part of
    // what is solved for.
    return std::clamp(std::floor(255.0 * (a + b * x) + 0.5), 0.0, 255.0) / 255.0;
}

void moments(const Histogram &h, double a, double b, double &mean, double &meanSquare)
{
    // The weights sum to 1, so these sums are already means.
    mean = meanSquare = 0.0;
    for (int i = 0; i < Bins; ++i) {
        const double q = quantised(a, b, h.centre(i));
        mean += h.weight[i] * q;
        meanSquare += h.weight[i] * q * q;
    }
}

// For a given slope b, the offset a giving the target mean (the mean grows with a).
double offsetForMean(const Histogram &h, double b, double mean)
{
    // With b not negative, this start puts every value at -1 or lower, so all clamp to black,
    // while hi puts them at 2 or higher, so all clamp to white. Any mean between lies inside the
    // bracket. For b = 2 and a range of 0 to 1, it is -3 to 4.
    double lo = -1.0 - b * std::max(std::fabs(h.low), std::fabs(h.high));
    double hi = 2.0 + b * std::max(std::fabs(h.low), std::fabs(h.high));
    for (int i = 0; i < 60; ++i) {
        const double a = 0.5 * (lo + hi);
        double m, q;
        moments(h, a, b, m, q);
        (m < mean ? lo : hi) = a;
    }
    return 0.5 * (lo + hi);
}

// Solves a and b so that clamp(a + b x) has the wanted mean and mean square:
// with the mean held, the mean square grows with the spread b.
void solveChannel(const Histogram &h, double mean, double meanSquare, double &a, double &b)
{
    // Slope 0 gives a flat channel, whose mean square is about the mean squared; the upper slope
    // stretches the range to 64 times full scale, pushing nearly everything to black or white. A
    // target outside what these can reach drives the search to one end.
    double lo = 0.0;
    double hi = 64.0 / std::max(1e-6f, h.high - h.low);
    for (int i = 0; i < 50; ++i) {
        b = 0.5 * (lo + hi);
        a = offsetForMean(h, b, mean);
        double m, q;
        moments(h, a, b, m, q);
        (q < meanSquare ? lo : hi) = b;
    }
    // The last a belongs to the last slope tried, so it is solved again for the final midpoint.
    b = 0.5 * (lo + hi);
    a = offsetForMean(h, b, mean);
}

} // namespace

QImage calibrated(const Picture &picture, const Target &target)
{
    const int n = picture.size();
    std::array<double, 3> a{}, b{};
    for (int c = 0; c < 3; ++c) {
        auto channel = [c](Rgb p) { return c == 0 ? p.r : c == 1 ? p.g : p.b; };
        Histogram h;
        // Starting from a real pixel matters, as the defaults 0 and 1 would widen the range. The
        // picture needs at least one pixel.
        h.low = h.high = channel(picture.at(0, 0));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                h.low = std::min(h.low, channel(picture.at(x, y)));
                h.high = std::max(h.high, channel(picture.at(x, y)));
            }
        if (h.high - h.low < 1e-6f)
            h.high = h.low + 1e-6f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float t = (channel(picture.at(x, y)) - h.low) / (h.high - h.low);
                // The brightest pixel has t = 1 and would land in bin 4096, one past the end.
                h.weight[std::min(Bins - 1, int(t * Bins))] += 1.0 / (double(n) * n);
            }
        // The target mean is in 8-bit levels and is scaled to 0 to 1; the albedo is already a mean
        // of squared fractions.
        solveChannel(h, target.mean[c] / 255.0, target.albedo[c], a[c], b[c]);
    }

    QImage image(n, n, QImage::Format_RGB888);
    for (int y = 0; y < n; ++y) {
        // QImage pads rows to four bytes, so each row's address is asked for afresh.
        uchar *line = image.scanLine(y);
        for (int x = 0; x < n; ++x) {
            const Rgb p = picture.at(x, y);
            // Multiplying k / 255 by 255 may land just below k, so it is rounded, not truncated.
            line[3 * x + 0] = uchar(std::lround(255.0 * quantised(a[0], b[0], p.r)));
            line[3 * x + 1] = uchar(std::lround(255.0 * quantised(a[1], b[1], p.g)));
            line[3 * x + 2] = uchar(std::lround(255.0 * quantised(a[2], b[2], p.b)));
        }
    }
    return image;
}

namespace {

// The CRC-32 that PNG uses. Each table entry holds the effect of eight single-bit steps, so the
// loop takes one lookup per byte. The table is built on the first call.
quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1U) ? 0xedb88320U ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffU;
    for (char byte : data)
        c = table[(c ^ quint8(byte)) & 0xffU] ^ (c >> 8);
    return c ^ 0xffffffffU;
}

// The length counts the payload alone, while the checksum also covers the four-byte type. An empty
// payload still gives a 12-byte chunk.
QByteArray chunk(const QByteArray &type, const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(payload.size()), out.data());
    const QByteArray body = type + payload;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return out + crc;
}

} // namespace

QByteArray srgbPng(const QImage &image)
{
    // Written by hand rather than by Qt's writer: it records a colour space as an
    // ICC profile, never as the short sRGB chunk, and its zlib settings leave
    // these noisy pictures about a tenth larger than they need be. Every row
    // takes one filter, the one that compresses the whole picture best.
    const QImage plain = image.convertToFormat(QImage::Format_RGB888);
    const int width = plain.width();
    const int height = plain.height();
    const int stride = 3 * width;

    // Empty means no filter has been tried yet. On equal sizes the lower filter number stays.
    QByteArray best;
    for (int filter = 0; filter <= 4; ++filter) {
        QByteArray rows;
        rows.reserve(height * (1 + stride));
        // PNG takes the row above the first one as all zeros.
        const QByteArray zeros(stride, '\0');
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const quint8 *>(plain.constScanLine(y));
            const auto *up = y > 0 ? reinterpret_cast<const quint8 *>(plain.constScanLine(y - 1))
                                   : reinterpret_cast<const quint8 *>(zeros.constData());
            // Every PNG row begins with its filter number, hence the 1 + stride above.
            rows += char(filter);
            for (int i = 0; i < stride; ++i) {
                // Three bytes back is the same colour channel of the previous pixel. Predictions
                // use the unfiltered bytes, which the decoder has restored by then.
                const int a = i >= 3 ? line[i - 3] : 0; // left
                const int b = up[i];                    // above
                const int c = i >= 3 ? up[i - 3] : 0;   // above left
                int predicted = 0;
                switch (filter) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    // The Paeth predictor takes the neighbour nearest to a + b - c, with ties
                    // going to left, then above. For a = 50, b = 60, c = 52, p is 58 and the
                    // distances are 8, 2 and 6, so b is chosen.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
                    break;
                }
                default: break;
                }
                // The difference wraps modulo 256: 10 - 12 is stored as 254, and the decoder's
                // addition wraps back to 10.
                rows += char(quint8(line[i] - predicted));
            }
        }
        const QByteArray deflated = qCompress(rows, 9).mid(4); // Qt's length prefix off: a plain zlib stream
        if (best.isEmpty() || deflated.size() < best.size())
            best = deflated;
    }

    // The last three bytes stay 0: deflate compression, the standard filter set and no
    // interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    const QByteArray intent(1, '\0'); // perceptual rendering intent
    // The order is fixed by the format: signature, IHDR first, sRGB before the pixel data, IEND
    // last.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("sRGB", intent)
        + chunk("IDAT", best) + chunk("IEND", QByteArray());
}

} // namespace texgen
