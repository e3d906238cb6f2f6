/*
 * Builds repeating noise by scaling u and v to a lattice, wrapping the cell numbers at the
 * frequency and hashing them with a seed, so opposite edges of the tile read the same values. The
 * octave sums call the gradient noise with a new seed per octave, and the cellular search reduces
 * nine neighbouring feature points to the nearest two. Only the random generator keeps state, a
 * counter put through the same hash.
 */
#include "noise.h"

#include <cmath>

namespace texgen {

namespace {

// The % operator keeps the sign of i: -1 % 6 is -1, and adding 6 gives 5. n must be positive.
int wrap(int i, int n)
{
    const int r = i % n;
    return r < 0 ? r + n : r;
}

float fade(float t)
{
    // Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join without creases.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float gradientDot(int ix, int iy, quint32 seed, float dx, float dy)
{
    const float angle = unitHash(ix, iy, seed) * 6.2831853f;
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

} // namespace

quint32 hash(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

quint32 hash(int x, int y, quint32 seed)
{
    // Mixing between the xors keeps x and y from cancelling; a plain x ^ y would be 0 along the
    // whole diagonal.
    return hash(quint32(x) ^ hash(quint32(y) ^ hash(seed)));
}

float unitHash(int x, int y, quint32 seed)
{
    // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216; converting all
    // 32 bits could round up to 1.
    return float(hash(x, y, seed) >> 8) / 16777216.0f;
}

float valueNoise(float u, float v, int fx, int fy, quint32 seed)
{
    const float x = u * fx;
    const float y = v * fy;
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const float tx = fade(x - ix);
    const float ty = fade(y - iy);
    // With fx = 4 and u = 0.9, x is 3.6 and the right corner 4 wraps to 0, the corner that u = 0
    // starts from.
    const int x0 = wrap(ix, fx), x1 = wrap(ix + 1, fx);
    const int y0 = wrap(iy, fy), y1 = wrap(iy + 1, fy);
    return lerp(lerp(unitHash(x0, y0, seed), unitHash(x1, y0, seed), tx),
                lerp(unitHash(x0, y1, seed), unitHash(x1, y1, seed), tx), ty);
}

float gradientNoise(float u, float v, int fx, int fy, quint32 seed)
{
    const float x = u * fx;
    const float y = v * fy;
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const float dx = x - ix;
    const float dy = y - iy;
    const int x0 = wrap(ix, fx), x1 = wrap(ix + 1, fx);
    const int y0 = wrap(iy, fy), y1 = wrap(iy + 1, fy);
    // Only the corner numbers are wrapped; the offsets stay relative to the real cell. At a
    // lattice point the result is 0.
    const float n00 = gradientDot(x0, y0, seed, dx, dy);
    const float n10 = gradientDot(x1, y0, seed, dx - 1.0f, dy);
    const float n01 = gradientDot(x0, y1, seed, dx, dy - 1.0f);
    const float n11 = gradientDot(x1, y1, seed, dx - 1.0f, dy - 1.0f);
    // Unit gradients give at most about 0.7; scale towards [-1, 1].
    return 1.4142f * lerp(lerp(n00, n10, fade(dx)), lerp(n01, n11, fade(dx)), fade(dy));
}

float fbm(float u, float v, int freq, int octaves, float gain, quint32 seed)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int k = 0; k < octaves; ++k) {
        sum += weight * gradientNoise(u, v, freq, freq, seed + 977U * quint32(k));
        total += weight;
        weight *= gain;
        // Doubling keeps the frequency an integer, which each octave needs to tile. At least one
        // octave is required, since total is the divisor.
        freq *= 2;
    }
    return sum / total;
}

float ridged(float u, float v, int freq, int octaves, float gain, quint32 seed)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int k = 0; k < octaves; ++k) {
        // Zero crossings of the noise become crests of height 1, and squaring narrows them.
        const float n = 1.0f - std::fabs(gradientNoise(u, v, freq, freq, seed + 613U * quint32(k)));
        sum += weight * n * n;
        total += weight;
        weight *= gain;
        freq *= 2;
    }
    return sum / total;
}

std::array<Feature, 9> nearbyFeatures(float u, float v, int freq, quint32 seed, float jitter)
{
    const float x = u * freq;
    const float y = v * freq;
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    std::array<Feature, 9> features;
    int k = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            // The wrapped cell feeds the hashes while the unwrapped one places the point, so
            // distances stay right across the seam. A jitter of 0.85 keeps points within 0.075 to
            // 0.925 of their cell.
            const int cx = wrap(ix + i, freq);
            const int cy = wrap(iy + j, freq);
            Feature &f = features[k++];
            f.dx = x - (ix + i + 0.5f + jitter * (unitHash(cx, cy, seed) - 0.5f));
            f.dy = y - (iy + j + 0.5f + jitter * (unitHash(cx, cy, seed + 1U) - 0.5f));
            f.id = hash(cx, cy, seed + 2U);
        }
    }
    return features;
}

Cell worley(float u, float v, int freq, quint32 seed, float jitter)
{
    Cell cell;
    cell.f1 = cell.f2 = 1e9f;
    for (const Feature &f : nearbyFeatures(u, v, freq, seed, jitter)) {
        const float d = std::sqrt(f.dx * f.dx + f.dy * f.dy);
        // The old nearest must move to f2 before f1 is overwritten. On a tie the first point keeps
        // the id and f2 equals f1.
        if (d < cell.f1) {
            cell.f2 = cell.f1;
            cell.f1 = d;
            cell.id = f.id;
            cell.dx = f.dx;
            cell.dy = f.dy;
        } else if (d < cell.f2) {
            cell.f2 = d;
        }
    }
    return cell;
}

quint32 Random::next()
{
    // The odd step takes the state through all 2^32 values before it repeats.
    m_state += 0x9e3779b9U;
    return hash(m_state);
}

float Random::uniform()
{
    return float(next() >> 8) / 16777216.0f;
}

} // namespace texgen
