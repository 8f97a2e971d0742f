// CPU time the calling thread has used: a wait that sleeps takes little of
// it, one that spins about as much as the wall clock.
#pragma once

#include <ctime>

inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
