/*
 * stall-watch: how long this machine stood still while a measurement ran.
 *
 *   stall-watch <seconds>
 *
 * Sleeps 1 ms at a time and notes each wake-up that comes more than 10 ms
 * late: the VM froze, or the host did not run us. Nothing moves on a shaped
 * link during such a stall but what the shaper's burst can make up after it
 * (25 ms of the rate), so whatever a stall lasts beyond 25 ms is line time
 * lost to every meter alike. Prints one line at the end:
 *
 *   STALLS <count> longest <ms> lost <ms beyond 25 ms, summed>
 *
 * Native Linux, built by scripts/bench; ends by itself.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define TICK_NS 1000000LL
#define STALL_NS 10000000LL
#define BURST_NS 25000000LL

static long long monotonic_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
    long seconds = argc == 2 ? atol(argv[1]) : 0;
    if (seconds < 1 || seconds > 3600) {
        fprintf(stderr, "usage: stall-watch <seconds, 1 to 3600>\n");
        return 2;
    }
    const long long end = monotonic_ns() + seconds * 1000000000LL;
    long long last = monotonic_ns(), longest = 0, lost = 0;
    long count = 0;
    const struct timespec tick = {0, TICK_NS};
    while (last < end) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &tick, NULL);
        long long now = monotonic_ns();
        long long late = now - last - TICK_NS;
        if (late > STALL_NS) {
            ++count;
            if (late > longest)
                longest = late;
            if (late > BURST_NS)
                lost += late - BURST_NS;
        }
        last = now;
    }
    printf("STALLS %ld longest %lld lost %lld\n", count, longest / 1000000, lost / 1000000);
    return 0;
}
