#pragma once

#include "picture.h"

#include <QString>

namespace texgen {

struct TextureRecipe
{
    QString name;
    Picture (*generate)();
    Target target;
};

// The six terrain textures, in the order of their index.
const std::vector<TextureRecipe> &textureRecipes();

} // namespace texgen
