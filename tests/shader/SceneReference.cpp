/*
 * Computes a river landscape's noise, terrain, ray march, water flow, sky and output colour as
 * functions that keep no state. The noise rests on hash; terrainHeight carves a river bed out of
 * fbm, and both raymarch and flowRate measure against that height. Colours run from skyColour
 * through skyPixelColour to outputColour, while camera and cameraRay supply the rays. A constant
 * or an order of float operations changed here shifts the results compared with the shader's.
 */
#include "SceneReference.h"

#include <algorithm>
#include <cmath>

namespace SceneReference {

namespace {

// Rounds down, so negative input also gives a positive fraction: -0.25 becomes 0.75.
float fract(float x)
{
    return x - std::floor(x);
}

float clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

// Height above the ground straight down, not the nearest distance; raymarch scales it to a step
// along the ray.
float terrainDistance(QVector3D p)
{
    return p.y() - terrainHeight(p);
}

// Depth of the ground below height 0, negative where it rises above. terrainHeight ignores y, so
// the 0 passed for it has no effect.
float flowDistance(QVector2D q)
{
    return -terrainHeight(QVector3D(q.x(), 0.0f, q.y()));
}

}

// The sum s is taken before a and b change, as both must get the same one. An input of 0 gives
// exactly 0.
float hash(float p)
{
    float a = fract(p * 4.438975f);
    float b = fract(p * 3.972973f);
    const float s = b * (a + 19.19f) + a * (b + 19.19f);
    a += s;
    b += s;
    return fract(a * b);
}

QVector2D hash2(float p)
{
    float x = fract(p * 0.1031f);
    float y = fract(p * 0.1030f);
    float z = fract(p * 0.0973f);
    const float s = x * (y + 19.19f) + y * (z + 19.19f) + z * (x + 19.19f);
    x += s;
    y += s;
    z += s;
    return QVector2D(fract((x + y) * z), fract((x + z) * y));
}

// Returns the slopes in x and y, and the value in z. Lattice rows are 57 apart in the hash input,
// so corners (57, 0) and (0, 1) share a value.
QVector3D smoothNoiseDxy(QVector2D o)
{
    const float ix = std::floor(o.x()), iy = std::floor(o.y());
    const float fx = o.x() - ix, fy = o.y() - iy;
    const float n = ix + 57.0f * iy;
    const float h00 = hash(n), h10 = hash(n + 1.0f), h01 = hash(n + 57.0f), h11 = hash(n + 58.0f);
    const float u = fx * fx * (3.0f - 2.0f * fx);
    const float v = fy * fy * (3.0f - 2.0f * fy);
    // Derivatives of the fades u and v. They are 0 at both cell edges, so slopes join without a
    // jump between cells.
    const float du = 6.0f * fx * (1.0f - fx);
    const float dv = 6.0f * fy * (1.0f - fy);
    const float k = h00 - h10 + h11 - h01;
    return QVector3D((h10 - h00) * du + k * du * v,
                     (h01 - h00) * dv + k * u * dv,
                     h00 + (h10 - h00) * u + (h01 - h00) * v + k * u * v);
}

float smoothNoise(QVector2D o)
{
    return smoothNoiseDxy(o).z();
}

// Dividing by the summed weights keeps the result in the range of one octave: a gain of 0.5 gives
// 1 + 0.5 + 0.25 = 1.75.
float fbm(QVector2D p, float gain)
{
    float total = 0.0f, weight = 1.0f, weights = 0.0f;
    for (int octave = 0; octave < 3; ++octave) {
        total += weight * smoothNoise(p);
        weights += weight;
        weight *= gain;
        p *= 2.0f;
    }
    return total / weights;
}

// The order of steps matters: flow shifts p before the sample, and the sampled slope warps p
// before it doubles, so each octave bends the next. The flow factors run 1, -0.75, 0.5625, -0.42.
// Slopes are summed as each octave measures them, not scaled by its frequency.
QVector3D fbmDxy(QVector2D p, QVector2D flow, float gain, float warp)
{
    QVector3D total;
    float weight = 1.0f, weights = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
        p += flow;
        flow *= -0.75f;
        const QVector3D n = smoothNoiseDxy(p);
        total += weight * n;
        p += warp * n.toVector2D();
        p *= 2.0f;
        weights += weight;
        weight *= gain;
    }
    return total / weights;
}

float riverMeander(float x)
{
    return 1.5f * std::sin(0.3f * x);
}

float riverDepth(float x)
{
    return 0.3f + 0.4f * (0.5f + 0.5f * std::sin(0.001f * x + 3.0f));
}

// Stays between 1 and 3, so terrainHeight can divide by it.
float riverWidth(float x)
{
    return 2.0f + std::cos(0.1f * x);
}

float terrainHeight(QVector3D p)
{
    const float f = fbm(QVector2D(0.5f * p.x(), p.z()), 0.5f);
    const float width = riverWidth(p.x());
    const float across = std::abs(p.z() - riverMeander(p.x()));
    // 1 within half the width of the river's middle line, 0 beyond the full width: at width 2, a
    // point 1.5 across gives 0.5 and half the depth.
    const float s = clamp01((width - across) / (0.5f * width));
    return f * f - s * s * (3.0f - 2.0f * s) * riverDepth(p.x());
}

QVector3D sunDir()
{
    return QVector3D(-1.0f, 0.7f, 0.25f).normalized();
}

March raymarch(QVector3D origin, QVector3D dir)
{
    March march;
    march.dist = 20.0f;
    // The step reaches where ground climbing at slope 2 would meet the ray. Straight down the
    // scale is 1; a ray rising more steeply than that slope gets a negative one and counts as a
    // miss with 0 steps.
    const float scale = 1.0f / (2.0f * std::hypot(dir.x(), dir.z()) - dir.y());
    if (scale < 0.0f)
        return march;
    march.dist = 0.01f;
    for (march.steps = 1; march.steps <= 64; ++march.steps) {
        const QVector3D q = origin + dir * march.dist;
        // The ground is squared noise lowered by the bed and does not rise above 1, so a climbing
        // ray up here cannot meet it.
        if (dir.y() > 0.0f && q.y() > 1.0f) {
            march.dist = 20.0f;
            march.ground = false;
            return march;
        }
        march.lastClearance = terrainDistance(q);
        // Advanced before the hit test, so lastClearance belongs to the point before dist. A
        // negative clearance steps back.
        march.dist += march.lastClearance * scale;
        march.ground = true;
        if (march.lastClearance <= 0.01f)
            return march;
        if (march.dist > 20.0f) {
            march.dist = 20.0f;
            march.ground = false;
            return march;
        }
    }
    // The loop leaves steps at 65. Running out of iterations keeps ground true from the last pass.
    march.steps = 64;
    return march;
}

// Starts 2 units from p on the sun's side and marches back, so an open path ends near 2 and an
// obstacle ends it sooner.
float sunShadowDistance(QVector3D p)
{
    return raymarch(p + 2.0f * sunDir(), -sunDir()).dist;
}

// The depth at q must not be negative: pow would give NaN for a fractional exponent.
QVector3D flowRate(QVector2D q)
{
    QVector2D flow(1.0f, 0.45f * std::cos(0.3f * q.x()));
    const float depth = flowDistance(q);
    const QVector2D dx(0.01f, 0.0f), dz(0.0f, 0.01f);
    // Differences across 0.02, not divided by it, so the factor -40 below amounts to -0.8 times
    // the depth's gradient.
    const QVector2D g(flowDistance(q + dx) - flowDistance(q - dx), flowDistance(q + dz) - flowDistance(q - dz));
    flow += -40.0f * g / (1.0f + 1.5f * depth);
    flow *= 1.0f / (1.0f + 0.5f * depth);
    const float behind = 0.5f + 0.5f * QVector2D::dotProduct(g.normalized(), flow.normalized());
    float slow = clamp01(5.0f * depth);
    // At depth 0, behind 0 gives 0.1 and then a factor of 0.55; behind 1 gives 0.91 and then
    // 0.955.
    slow = (0.9f * slow + 0.1f) * (1.0f - 0.9f * behind) + 0.9f * behind;
    slow = 0.5f + 0.5f * slow;
    flow *= slow;
    float m = 0.5f * flow.length();
    m += std::min(std::max(m - 0.4f, 0.0f), 1.0f);
    return QVector3D(0.6f * flow.x(), 0.6f * flow.y(), 1.0f - std::pow(depth, 0.35f * m));
}

QVector3D skyColour(QVector3D dir)
{
    const QVector3D skyBlue(0.1f, 0.5f, 1.0f);
    const QVector3D sun = QVector3D(1.0f, 0.85f, 0.5f) * 5.0f;
    // Directions below the horizon get the horizon's colour.
    const float up = clamp01(dir.y());
    QVector3D sky = 6.0f * skyBlue * (1.0f - up) + 4.0f * skyBlue * up;
    const float s = clamp01(0.5f * QVector3D::dotProduct(sunDir(), dir) + 0.5f);
    return sky + sun * (1.0f - std::exp2(-0.5f * s)) * 2.0f;
}

QVector3D tonemap(QVector3D x)
{
    return x * (0.010f * x + QVector3D(0.132f, 0.132f, 0.132f))
        / (x * (0.010f * x + QVector3D(0.163f, 0.163f, 0.163f)) + QVector3D(0.101f, 0.101f, 0.101f));
}

// 1 at the centre; at a corner the scaled offset has length 1, which leaves 0.2.
float vignette(QVector2D uv)
{
    const QVector2D o = std::sqrt(2.0f) * (uv - QVector2D(0.5f, 0.5f));
    return 1.0f - 0.8f * QVector2D::dotProduct(o, o);
}

QVector3D skyPixelColour(QVector3D dir)
{
    const float sunDotV = QVector3D::dotProduct(sunDir(), dir);
    const float t = clamp01((sunDotV - 0.9995f) / (0.9999f - 0.9995f));
    const QVector3D disc = t * t * (3.0f - 2.0f * t) * QVector3D(1000.0f, 850.0f, 500.0f);
    const QVector3D fogExt(0.03f, 0.045f, 0.045f), fogIn(0.015f, 0.0135f, 0.012f);
    const QVector3D sky = skyColour(dir);
    QVector3D colour;
    // Fog over a fixed path of 100: red keeps 2^-3 = 0.125 of the disc and takes about 0.65 of the
    // sky.
    for (int i = 0; i < 3; ++i)
        colour[i] = disc[i] * std::exp2(-fogExt[i] * 100.0f) + sky[i] * (1.0f - std::exp2(-fogIn[i] * 100.0f));
    return colour;
}

QVector3D outputColour(QVector3D sceneColour, QVector2D uv)
{
    // Tone-mapped values below about 0.09 turn negative here and are clamped to black, while 1
    // stays 1.
    QVector3D stored = 1.1f * tonemap(3.0f * vignette(uv) * sceneColour) - QVector3D(0.1f, 0.1f, 0.1f);
    for (int i = 0; i < 3; ++i)
        stored[i] = clamp01(stored[i]);
    return stored;
}

void camera(float t, QVector3D &eye, QVector3D &target)
{
    target = QVector3D(-0.5f * t, -0.5f, 0.0f);
    const float orbit = 1.5f - 0.8f * std::cos(0.1f * t + 2.0f);
    eye = target + QVector3D(std::sin(0.1f * t) * orbit, 1.0f + 0.01f * orbit * orbit, std::cos(0.1f * t) * orbit);
    // Each point shifts by the meander at its own x. The eye's height comes last, as the ground
    // below depends on its final x and z.
    target.setZ(target.z() + riverMeander(target.x()));
    eye.setZ(eye.z() + riverMeander(eye.x()));
    eye.setY(std::max(eye.y(), terrainHeight(eye) + 0.2f));
}

// Forward must not be vertical, or the cross product vanishes. Its weight of 2 against 1 at the
// picture's edge gives a vertical view of about 53 degrees.
QVector3D cameraRay(QVector2D uv, float aspect, QVector3D eye, QVector3D target)
{
    const QVector2D w(aspect * (2.0f * uv.x() - 1.0f), 2.0f * uv.y() - 1.0f);
    const QVector3D forward = (target - eye).normalized();
    const QVector3D right = QVector3D::crossProduct(QVector3D(0, 1, 0), forward).normalized();
    const QVector3D up = QVector3D::crossProduct(forward, right).normalized();
    return (w.x() * right + w.y() * up + 2.0f * forward).normalized();
}

}
