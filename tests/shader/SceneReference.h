#pragma once

#include <QVector2D>
#include <QVector3D>

// The scene's formulas evaluated on the CPU in single precision, to check
// the shader's results against.
namespace SceneReference {

float hash(float p);
QVector2D hash2(float p);
float smoothNoise(QVector2D o);
QVector3D smoothNoiseDxy(QVector2D o);
float fbm(QVector2D p, float gain);
QVector3D fbmDxy(QVector2D p, QVector2D flow, float gain, float warp);

float riverMeander(float x);
float riverDepth(float x); // D of the river bed
float riverWidth(float x); // W of the river bed
float terrainHeight(QVector3D p);

QVector3D sunDir();

struct March
{
    float dist = 0.0f;
    bool ground = false;
    int steps = 0;              // iterations run
    float lastClearance = 0.0f; // the clearance measured last
};
March raymarch(QVector3D origin, QVector3D dir);

// Distance of the shadow march towards p; below 1.9 the point is shaded.
float sunShadowDistance(QVector3D p);

QVector3D flowRate(QVector2D q); // flow rate in x and z, raw foam

QVector3D skyColour(QVector3D dir);
// Scene colour of a primary ray that meets nothing: fogged sky and sun disc.
QVector3D skyPixelColour(QVector3D dir);
QVector3D tonemap(QVector3D x);
float vignette(QVector2D uv);
// What the colour buffer stores for a scene colour at picture coordinate uv.
QVector3D outputColour(QVector3D sceneColour, QVector2D uv);

// The camera at scene time t, and the ray through picture coordinate uv.
void camera(float t, QVector3D &eye, QVector3D &target);
QVector3D cameraRay(QVector2D uv, float aspect, QVector3D eye, QVector3D target);

}
