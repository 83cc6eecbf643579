// Which overlay record each portrait draws its parts from.
#pragma once

#include <array>
#include <vector>

namespace sample {

constexpr int FIRST_PORTRAIT = 1183;
constexpr int PORTRAITS = 255;  // entries 1183 to 1437

// Element k: the overlay record of portrait entry FIRST_PORTRAIT + k.
extern const std::array<int, PORTRAITS> PORTRAIT_OVERLAYS;

// The different overlay records, in ascending order.
std::vector<int> overlay_records();

}  // namespace sample
