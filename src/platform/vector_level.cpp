#include "platform/vector_level.h"

#include <cstdlib>
#include <cstring>

namespace {

int detect_vector_level() {
    int level = VECTOR_SCALAR;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) level = VECTOR_SSSE3;
    if (__builtin_cpu_supports("avx2")) level = VECTOR_AVX2;
#endif
#ifdef TIVOKA_TEST_HOOKS
    // The tests' build may be held to a lower level, so that every routine is tested.
    if (const char* forced = std::getenv("TIVOKA_VECTOR_LEVEL")) {
        const int asked = std::strcmp(forced, "scalar") == 0 ? VECTOR_SCALAR
                          : std::strcmp(forced, "ssse3") == 0 ? VECTOR_SSSE3
                                                               : VECTOR_AVX2;
        if (asked < level) level = asked;
    }
#endif
    return level;
}

}  // namespace

int vector_level() {
    static const int level = detect_vector_level();
    return level;
}
