#include "common/vectorstate.h"

namespace dorvane {

namespace {

bool detectAvx()
{
#if defined(__x86_64__) || defined(__i386__)
    // Also says whether the system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

} // namespace

const bool cpuHasAvx = detectAvx();

} // namespace dorvane
