/*
 * In checked builds, aborts with a message naming the attempt and the count of project locks the
 * calling thread holds; otherwise does nothing.
 */
#include "core/threading/projectlock.h"

#include <cstdio>
#include <cstdlib>

namespace zqlock {

void AssertNoneHeld(const char* attempt)
{
#ifdef PELMORA_LOCK_CHECKS
    if (heldByThisThread > 0) {
        std::fprintf(stderr, "pelmora: %s while holding %d project lock(s): a deadlock with the main thread\n", attempt,
                     heldByThisThread);
        std::abort();
    }
#else
    (void)attempt;
#endif
}

} // namespace zqlock
