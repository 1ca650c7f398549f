#pragma once

namespace dorvane {

// Code built for the baseline x86-64 instruction set - ours and SQLite's -
// runs its SSE instructions far slower (twice the time of a whole scan,
// measured) while the upper halves of the AVX registers hold data that
// another library left there without clearing it; Qt's string hashing on
// processors with vector AES is one.  The state stays until something
// clears it, so clearVectorUpperState() is called where a long run of
// such code begins: each step of a table scan that SQL reads.  It leaves
// the lower halves, which baseline code uses, as they are.
extern const bool cpuHasAvx;

inline void clearVectorUpperState()
{
#if defined(__x86_64__) || defined(__i386__)
    if (cpuHasAvx)
        asm volatile("vzeroupper");
#endif
}

} // namespace dorvane
