// Which vector instructions the processor offers to the routines that have versions for
// them (the colour expansion, the PNG filters): chosen once, at the first use.
#pragma once

constexpr int VECTOR_SCALAR = 0;
constexpr int VECTOR_SSSE3 = 1;
constexpr int VECTOR_AVX2 = 2;

int vector_level();
