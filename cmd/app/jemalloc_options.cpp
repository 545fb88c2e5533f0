// jemalloc reads its settings from this symbol when the process starts (MALLOC_CONF in the
// environment still overrides them). Pages freed after a burst, such as a multi-megabyte page
// sent to many connections or a flood of cache misses, go back to the system from a background
// thread within about a second, instead of staying with the process for ten. Every thread
// allocates from one arena, and keeps freed blocks of up to 4 KiB for its next allocations
// instead of up to 32 KiB: with an arena and a stock of page-sized blocks per loop thread, the
// memory held beside the page cache grew with the number of cpus (a flood of cache misses
// that fills the 64 MiB cache grew the resident size by 67 MiB on 3 loops, 85 MiB on 12; 57
// MiB on 12 with these settings), while hits and misses ran as fast either way.
extern "C" {
const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,narenas:1,tcache_max:4096";
}
