#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <functional>
#include <vector>

namespace texgen {

struct Rgb
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Rgb operator+(Rgb a, Rgb b);
Rgb operator*(Rgb a, float s);
Rgb mix(Rgb a, Rgb b, float t);
float smoothStep(float e0, float e1, float x);

// A square float picture whose pixel lookups wrap around, like the tiled texture.
class Picture
{
public:
    explicit Picture(int size);

    int size() const { return m_size; }
    Rgb &at(int x, int y);
    Rgb at(int x, int y) const;

    // Fills every pixel from a function of the tile coordinates of its centre.
    void fill(const std::function<Rgb(float u, float v)> &shade);
    // Repeats this picture n times in each direction.
    Picture tiled(int n) const;

private:
    int m_size;
    std::vector<Rgb> m_pixels;
};

// A square plane of floats with wrapping lookups, for height fields.
class Plane
{
public:
    explicit Plane(int size);

    int size() const { return m_size; }
    float &at(int x, int y);
    float at(int x, int y) const;

    void fill(const std::function<float(float u, float v)> &value);
    Plane blurred(int radius) const;
    // Lambert shading of the plane as a height field lit from (lx, ly, lz).
    Plane lit(float strength, float lx, float ly, float lz) const;

private:
    int m_size;
    std::vector<float> m_values;
};

// The colour statistics a texture must end up with: mean 8-bit sRGB value and
// mean of the squared normalised values (the linear albedo the shader sees).
struct Target
{
    std::array<double, 3> mean;
    std::array<double, 3> albedo;
};

// Maps each channel through its own clamped affine curve, solved so that the
// 8-bit result meets the target mean and albedo, and returns the RGB image.
QImage calibrated(const Picture &picture, const Target &target);

// PNG bytes of an 8-bit RGB image carrying an sRGB chunk.
QByteArray srgbPng(const QImage &image);

} // namespace texgen
