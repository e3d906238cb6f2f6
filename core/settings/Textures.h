#pragma once

#include <QString>
#include <QStringList>

#include <iterator>

// The terrain textures, by the index the settings file, the command lines
// and the dialog's list use. Plain Qt Core, so the texture generator that
// writes the images can build it in without the view.
namespace Textures {

inline constexpr const char *names[] = {"Grass", "Lichen", "Rock", "Snow", "Soil", "Terrain"};
inline constexpr int count = int(std::size(names));

// In the order of their index.
QStringList nameList();

// The image's file name, as the generator writes it and the resources list it.
QString fileName(int index);

// Where the view loads it from.
QString resourcePath(int index);

}
