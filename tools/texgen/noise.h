#pragma once

#include <QtGlobal>

#include <array>

// Periodic noise on the unit square. Every function takes tile coordinates
// u, v in [0, 1) and integer frequencies, so its result repeats exactly with
// period 1 in both directions and any picture sampled from it tiles.
namespace texgen {

quint32 hash(quint32 x);
quint32 hash(int x, int y, quint32 seed);
float unitHash(int x, int y, quint32 seed); // [0, 1)

float valueNoise(float u, float v, int fx, int fy, quint32 seed);    // [0, 1)
float gradientNoise(float u, float v, int fx, int fy, quint32 seed); // about [-1, 1]

// Sum of gradient-noise octaves, frequency doubling from freq; about [-1, 1].
float fbm(float u, float v, int freq, int octaves, float gain, quint32 seed);
// Ridged octaves (1 - |noise|), giving crinkled creases; [0, 1].
float ridged(float u, float v, int freq, int octaves, float gain, quint32 seed);

struct Cell
{
    float f1 = 0.0f; // distance to the nearest feature point, in cells
    float f2 = 0.0f; // distance to the second nearest
    quint32 id = 0;  // hash of the nearest feature's cell
    float dx = 0.0f; // offset from the nearest feature point, in cells
    float dy = 0.0f;
};

// Cellular noise with one jittered feature point per cell.
Cell worley(float u, float v, int freq, quint32 seed, float jitter = 0.85f);

struct Feature
{
    float dx = 0.0f; // offset from the feature point to (u, v), in cells
    float dy = 0.0f;
    quint32 id = 0;  // hash of the feature's cell
};

// The feature points of the 3 x 3 cells around (u, v), for shapes that may
// reach past their own cell.
std::array<Feature, 9> nearbyFeatures(float u, float v, int freq, quint32 seed, float jitter = 0.85f);

// Small deterministic generator for scattering things.
class Random
{
public:
    explicit Random(quint32 seed) : m_state(seed) {}
    quint32 next();
    float uniform(); // [0, 1)

private:
    quint32 m_state;
};

} // namespace texgen
