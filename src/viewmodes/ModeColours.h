/*
 * Packs shared fill and border colours into compile-time integers, so that code painting the same
 * class uses one value.
 */
#pragma once
// Colours several modes paint with.
#include "viewmodes/ViewModes.h"

inline constexpr int kGrey95 = RGBColor(95, 95, 95), kGrey105 = RGBColor(105, 105, 105), kGrey133 = RGBColor(133, 133, 133);
inline constexpr int kGreen = RGBColor(30, 200, 140), kGreenBorder = RGBColor(8, 95, 61), kLightBlue = RGBColor(73, 184, 221);
inline constexpr int kRed = RGBColor(230, 0, 0), kSalmon = RGBColor(250, 139, 118);
