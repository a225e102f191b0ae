// Lengths of the windows and documents are given in twips (1440 to the inch). Qt lays widgets
// out in device-independent pixels of 96 to the inch, so one pixel is 15 twips on every screen;
// high-density screens are handled by Qt's own scaling.
#pragma once
#include <cmath>

constexpr int TwipsPerPixel = 15;

inline int twipsToPixels(double twips) { return int(std::lround(twips / TwipsPerPixel)); }
inline int pixelsToTwips(double pixels) { return int(std::lround(pixels * TwipsPerPixel)); }
