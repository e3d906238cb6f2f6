#include "textures.h"

#include "core/settings/Textures.h"
#include "noise.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace texgen {

namespace {

constexpr int Size = 512;

// Independent per-pixel values in [-1, 1], softened by a blur of the given radius.
Plane grain(int size, quint32 seed, int radius)
{
    Plane plane(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            plane.at(x, y) = 2.0f * unitHash(x, y, seed) - 1.0f;
    return radius > 0 ? plane.blurred(radius) : plane;
}

float sample(const Plane &plane, float u, float v)
{
    return plane.at(int(u * plane.size()), int(v * plane.size()));
}

Plane plane(int size, const std::function<float(float, float)> &value)
{
    Plane p(size);
    p.fill(value);
    return p;
}

float hashUnit(quint32 id, int k)
{
    return float(hash(id + 0x9e3779b9U * quint32(k)) >> 8) / 16777216.0f;
}

// Saturated green, mottled softly at several scales with no shapes in it.
Picture grass()
{
    const Plane fine = grain(Size, 101, 1);
    Picture p(Size);
    p.fill([&](float u, float v) {
        const float cloud = fbm(u, v, 6, 7, 0.62f, 102);
        const float mottle = fbm(u, v, 32, 4, 0.5f, 103);
        const float lum = 0.5f * cloud + 0.35f * mottle + 0.6f * sample(fine, u, v);
        const float yellow = fbm(u, v, 4, 3, 0.5f, 104);
        return Rgb{0.045f + 0.03f * lum + 0.03f * yellow, 0.35f + 0.12f * lum, 0.01f + 0.01f * lum};
    });
    return p;
}

// Pale grainy crust with dark lichen rosettes of several sizes, cracked into
// small areoles inside.
Picture lichen()
{
    const Plane fine = grain(Size, 201, 0);
    const Plane soft = grain(Size, 202, 1);
    struct Layer
    {
        int freq;
        float rMin, rMax, chance;
    };
    const Layer layers[] = {{5, 0.25f, 0.5f, 0.55f}, {11, 0.2f, 0.48f, 0.5f}, {23, 0.18f, 0.45f, 0.45f},
                            {47, 0.15f, 0.4f, 0.4f}};
    Picture p(Size);
    p.fill([&](float u, float v) {
        const float wu = u + 0.012f * fbm(u, v, 8, 3, 0.5f, 203);
        const float wv = v + 0.012f * fbm(u, v, 8, 3, 0.5f, 204);
        float blotch = 0.0f;
        float rim = 0.0f;
        float tone = 0.5f;
        int k = 0;
        for (const Layer &layer : layers) {
            ++k;
            const float edge = 1.0f + 0.35f * fbm(u, v, layer.freq * 6, 3, 0.55f, 220U + quint32(k));
            const float pixel = float(layer.freq) / Size;
            for (const Feature &f : nearbyFeatures(wu, wv, layer.freq, 210U + quint32(k))) {
                if (hashUnit(f.id, 0) > layer.chance)
                    continue;
                const float ragged = edge * (layer.rMin + (layer.rMax - layer.rMin) * hashUnit(f.id, 1));
                const float d = std::sqrt(f.dx * f.dx + f.dy * f.dy);
                const float inside = 1.0f - smoothStep(ragged - pixel, ragged + pixel, d);
                if (inside > blotch) {
                    blotch = inside;
                    rim = smoothStep(0.55f * ragged, ragged, d);
                    tone = hashUnit(f.id, 2);
                }
            }
        }
        const Cell areole = worley(u, v, 96, 230);
        const float crack = 1.0f - smoothStep(0.0f, 0.15f, areole.f2 - areole.f1);

        const float speck = 0.5f * sample(fine, u, v) + 0.5f * sample(soft, u, v);
        const float patch = fbm(u, v, 16, 4, 0.5f, 205);
        // Granules: small dark pits and bright grains scattered over the crust.
        const Cell granule = worley(u, v, 170, 206);
        const float pit = (hashUnit(granule.id, 0) < 0.3f ? 1.0f : 0.0f) * (1.0f - smoothStep(0.15f, 0.35f, granule.f1));
        const Rgb crust = Rgb{0.80f, 0.79f, 0.76f} * (1.0f + 0.08f * speck + 0.06f * patch - 0.2f * pit) +
                          Rgb{-0.03f, -0.01f, -0.02f} * smoothStep(0.2f, 0.6f, patch);
        const Rgb dark = mix(Rgb{0.38f, 0.33f, 0.27f}, Rgb{0.34f, 0.33f, 0.31f}, tone);
        const float inner = fbm(u, v, 48, 3, 0.5f, 207);
        const Rgb body = dark * (1.0f - 0.3f * rim - 0.3f * crack + 0.08f * speck + 0.12f * inner);
        return mix(crust, body, blotch);
    });
    return p;
}

// Grey-brown stone: creased relief lit from one side, slow colour drift and a
// few thin dark streaks running diagonally.
Picture rock()
{
    // The creases run on a lattice turned by 45 degrees so they show no grid.
    const Plane height = plane(Size, [](float u, float v) {
        return 0.6f * fbm(u, v, 4, 6, 0.55f, 302) + 0.3f * ridged(u + v, v - u, 6, 5, 0.6f, 301);
    });
    const Plane shade = height.lit(60.0f, -0.6f, -0.7f, 1.0f);
    const Plane fine = grain(Size, 303, 0);
    Picture p(Size);
    p.fill([&](float u, float v) {
        // Streak coordinates along an integer lattice direction, so they tile.
        const float s = 2.0f * u + v + 0.05f * fbm(u, v, 4, 3, 0.5f, 304);
        const float t = 2.0f * v - u;
        const float line = 1.0f - smoothStep(0.0f, 0.2f, std::fabs(gradientNoise(s, t, 7, 2, 305)));
        const float streak = line * smoothStep(-0.1f, 0.4f, fbm(u, v, 3, 3, 0.5f, 306));
        const float drift = 0.5f + 0.5f * fbm(u, v, 3, 4, 0.5f, 307);
        const Rgb colour = mix(Rgb{0.43f, 0.42f, 0.40f}, Rgb{0.50f, 0.43f, 0.34f}, drift);
        const float light = 0.55f + 0.6f * sample(shade, u, v);
        return colour * (light * (1.0f - 0.3f * streak) + 0.05f * sample(fine, u, v));
    });
    return p;
}

// Nearly white with blue in the shaded hollows of soft drifts and a fine grain.
Picture snow()
{
    const Plane drifts = plane(Size, [](float u, float v) { return fbm(u, v, 3, 6, 0.5f, 401); });
    const Plane shade = drifts.lit(20.0f, -0.6f, -0.7f, 1.0f);
    const Plane fine = grain(Size, 402, 1);
    Picture p(Size);
    p.fill([&](float u, float v) {
        const float s = sample(shade, u, v);
        const float g = sample(fine, u, v);
        return Rgb{0.90f + 0.08f * s, 0.91f + 0.075f * s, 0.965f + 0.03f * s} + Rgb{1, 1, 1} * (0.03f * g);
    });
    return p;
}

struct Pebble
{
    float cover = 0.0f;  // 1 inside the stone
    float shadow = 0.0f; // 1 where the stone shades the ground
    Rgb colour;
};

// One layer of stones, at most one per cell: rounded, ragged outlines, lit from
// the upper left, each casting a short soft shadow.
Pebble pebbles(float u, float v, int freq, float chance, float rMin, float rMax, quint32 seed, int size)
{
    Pebble pebble;
    const Cell c = worley(u, v, freq, seed, 0.6f);
    if (hashUnit(c.id, 0) > chance)
        return pebble;
    const float r = rMin + (rMax - rMin) * hashUnit(c.id, 1);
    const float angle = 6.2831853f * hashUnit(c.id, 2);
    const float stretch = 1.0f + 0.7f * hashUnit(c.id, 3);
    const float ca = std::cos(angle), sa = std::sin(angle);
    auto distance = [&](float dx, float dy) {
        const float a = (ca * dx + sa * dy) / stretch;
        const float b = -sa * dx + ca * dy;
        const float wobble = 1.0f + 0.18f * std::sin(3.0f * std::atan2(b, a) + 6.0f * hashUnit(c.id, 4));
        return std::sqrt(a * a + b * b) / (r * wobble);
    };
    const float d = distance(c.dx, c.dy);
    const float pixel = float(freq) / size / r;
    pebble.cover = 1.0f - smoothStep(1.0f - pixel, 1.0f + pixel, d);
    // A flattened dome: the top is lit evenly, the rim turns away from the light.
    const float dd = std::min(d, 1.0f);
    const float z = std::sqrt(std::max(0.0f, 1.0f - dd * dd)) + 0.6f;
    const float nx = c.dx / r, ny = c.dy / r;
    const float lit = std::max(0.0f, (-0.55f * nx - 0.6f * ny + 0.58f * z) / std::sqrt(nx * nx + ny * ny + z * z));
    pebble.shadow = 1.0f - smoothStep(0.8f, 1.3f, distance(c.dx + 0.35f * r, c.dy + 0.4f * r));
    const Rgb palette[] = {{0.62f, 0.58f, 0.52f}, {0.66f, 0.55f, 0.42f}, {0.52f, 0.44f, 0.36f},
                           {0.74f, 0.69f, 0.60f}, {0.56f, 0.53f, 0.50f}, {0.60f, 0.48f, 0.38f}};
    const Rgb base = palette[hash(c.id + 7U) % 6U];
    const float mottle = 0.06f * fbm(u, v, freq * 8, 2, 0.5f, seed + 5U);
    pebble.colour = base * (0.55f + 0.55f * lit + mottle);
    return pebble;
}

// Dry sandy earth, gently lumpy, with scattered pebbles and grit, drawn on a
// 256 tile.
Picture soil()
{
    const int tile = 256;
    const Plane fine = grain(tile, 501, 0);
    const Plane soft = grain(tile, 502, 1);
    const Plane lumps = plane(tile, [](float u, float v) { return fbm(u, v, 12, 4, 0.5f, 503); });
    const Plane relief = lumps.lit(12.0f, -0.55f, -0.6f, 0.8f);
    Picture p(tile);
    p.fill([&](float u, float v) {
        const float drift = 0.5f + 0.5f * fbm(u, v, 3, 5, 0.55f, 505);
        Rgb ground = mix(Rgb{0.70f, 0.57f, 0.40f}, Rgb{0.62f, 0.48f, 0.32f}, drift);
        // Sand grains of slightly different colours.
        const float g = sample(fine, u, v);
        const Rgb grainTint = g > 0.6f ? Rgb{1.08f, 1.06f, 1.04f} : g < -0.7f ? Rgb{0.85f, 0.82f, 0.80f} : Rgb{1, 1, 1};
        ground = Rgb{ground.r * grainTint.r, ground.g * grainTint.g, ground.b * grainTint.b};
        ground = ground * (0.8f + 0.35f * sample(relief, u, v) + 0.05f * g + 0.06f * sample(soft, u, v));

        const Pebble large = pebbles(u, v, 12, 0.5f, 0.14f, 0.32f, 510, tile);
        const Pebble small = pebbles(u, v, 29, 0.4f, 0.12f, 0.26f, 520, tile);
        ground = ground * (1.0f - 0.3f * std::max(large.shadow, small.shadow));
        ground = mix(ground, small.colour, small.cover);
        return mix(ground, large.colour, large.cover);
    });
    return p.tiled(2);
}

// Dark forest canopy seen from above: lit tree crowns with leafy clumps, black
// gaps between them, and a few grey stones showing through.
Picture terrain()
{
    const Plane leaves = grain(Size, 601, 1);
    std::vector<float> crownTone(Size * Size);
    Plane height(Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float u = (x + 0.5f) / Size, v = (y + 0.5f) / Size;
            const float wu = u + 0.008f * fbm(u, v, 16, 3, 0.5f, 602);
            const float wv = v + 0.008f * fbm(u, v, 16, 3, 0.5f, 603);
            float crown = 0.0f;
            float tone = 0.0f;
            const int freqs[] = {11, 19, 34};
            const float tops[] = {1.0f, 0.85f, 0.7f};
            for (int k = 0; k < 3; ++k) {
                const Cell c = worley(wu, wv, freqs[k], 610U + quint32(k));
                if (k == 0 && hashUnit(c.id, 0) > 0.6f)
                    continue;
                const float r = 0.45f + 0.25f * hashUnit(c.id, 1);
                const float dome = std::sqrt(std::max(0.0f, 1.0f - (c.f1 / r) * (c.f1 / r)));
                const float h = dome * tops[k];
                if (h > crown) {
                    crown = h;
                    tone = hashUnit(c.id, 2);
                }
            }
            // Leaf clusters: small bumps over every crown.
            const Cell cluster = worley(u, v, 90, 604);
            const float clumps = 1.0f - std::min(1.0f, cluster.f1 * 1.4f);
            height.at(x, y) = crown * (0.8f + 0.3f * clumps);
            crownTone[size_t(y) * Size + x] = tone;
        }
    const Plane shade = height.lit(14.0f, -0.6f, -0.7f, 0.8f);

    struct Speck
    {
        float x, y, r, grey;
    };
    std::vector<Speck> specks;
    Random random(620);
    for (int i = 0; i < 28; ++i)
        specks.push_back({random.uniform() * Size, random.uniform() * Size, 0.8f + 1.4f * random.uniform(),
                          0.35f + 0.2f * random.uniform()});

    Picture p(Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float h = height.at(x, y);
            const float tone = crownTone[size_t(y) * Size + x];
            const Rgb leaf = mix(Rgb{0.12f, 0.17f, 0.07f}, Rgb{0.18f, 0.17f, 0.08f}, tone);
            const float gap = smoothStep(0.05f, 0.5f, h);
            const float light = 0.15f + 1.0f * shade.at(x, y) + 0.25f * leaves.at(x, y);
            Rgb colour = leaf * (light * gap) + Rgb{0.01f, 0.015f, 0.01f};
            for (const Speck &s : specks) {
                float dx = std::fabs(x + 0.5f - s.x), dy = std::fabs(y + 0.5f - s.y);
                dx = std::min(dx, Size - dx);
                dy = std::min(dy, Size - dy);
                const float d = std::sqrt(dx * dx + dy * dy);
                const float cover = 1.0f - smoothStep(s.r - 0.5f, s.r + 0.5f, d);
                colour = mix(colour, Rgb{s.grey, s.grey, s.grey * 0.95f}, cover);
            }
            p.at(x, y) = colour;
        }
    return p;
}

} // namespace

const std::vector<TextureRecipe> &textureRecipes()
{
    // Mean 8-bit sRGB colour and mean linear albedo (squared channel values).
    // The albedos are the reference values, nudged by a few percent where the
    // reference would spread one channel much more than the others and tint
    // light and shade differently. Snow's reference is rounded below its mean
    // colour squared, which no spread can reach; it gets that square plus a
    // grain of a few levels.
    // In the order of Textures::names.
    static const TextureRecipe table[] = {
        {grass, {{11, 89, 2}, {0.002, 0.124, 0.0001}}},
        {lichen, {{148, 144, 139}, {0.37, 0.36, 0.34}}},
        {rock, {{107, 104, 93}, {0.195, 0.182, 0.146}}},
        {snow, {{244, 245, 250}, {0.9160, 0.9235, 0.9614}}},
        {soil, {{162, 130, 84}, {0.413, 0.266, 0.111}}},
        {terrain, {{31, 32, 19}, {0.0178, 0.0189, 0.0067}}},
    };
    static_assert(std::size(table) == Textures::count, "one recipe for each texture");
    static const std::vector<TextureRecipe> recipes(std::begin(table), std::end(table));
    return recipes;
}

} // namespace texgen
