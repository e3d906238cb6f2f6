#pragma once

#include "picture.h"

#include <vector>

namespace texgen {

struct TextureRecipe
{
    Picture (*generate)();
    Target target;
};

// The terrain textures, in the order of their index (Textures).
const std::vector<TextureRecipe> &textureRecipes();

} // namespace texgen
