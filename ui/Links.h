#pragma once

// The web addresses the dialogs link to, and the thesis title shown for one of them.
namespace Links {

inline constexpr char tune[] = "https://corvane.example/tune";
inline constexpr char thesis[] = "https://corvane.example/thesis";
inline constexpr char riverShader[] = "https://corvane.example/river-shader";

inline constexpr char thesisTitle[] = "Meanders in the Pixel Stream: Procedural Rivers for Interactive Landscapes";

}
