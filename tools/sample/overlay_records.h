// Which overlay record each portrait draws its parts from; and an archive whose
// portraits have as many frames as a record can give.
#pragma once

#include <array>
#include <vector>

#include "archive_builder.h"

namespace sample {

constexpr int FIRST_PORTRAIT = 1183;
constexpr int PORTRAITS = 255;  // entries 1183 to 1437

// Element k: the overlay record of portrait entry FIRST_PORTRAIT + k.
extern const std::array<int, PORTRAITS> PORTRAIT_OVERLAYS;

// The different overlay records, in ascending order.
std::vector<int> overlay_records();

// Every entry a picture (the overlay records too, of 65280 x 0 pixels), and every
// portrait with 254 other frames and an animation: with --frames --animate, 66,576
// pictures.
archive many_frames_archive();

}  // namespace sample
