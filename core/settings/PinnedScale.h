#pragma once

// The one rule for a render scale pinned from the environment or the command
// line, which the views then hold: from smallest to 1.
namespace PinnedScale {

constexpr double smallest = 1.0 / 64.0;

constexpr bool accepts(double scale)
{
    return scale >= smallest && scale <= 1.0; // false for NaN
}

} // namespace PinnedScale
