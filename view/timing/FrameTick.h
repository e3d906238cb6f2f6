#pragma once

// The live views ask for a frame this often; the budget of a frame's cost
// follows from it (RenderScale).
namespace FrameTick {

constexpr int milliseconds = 25;

} // namespace FrameTick
