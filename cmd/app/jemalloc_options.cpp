// jemalloc reads its settings from this symbol when the process starts (MALLOC_CONF in the
// environment still overrides them). Pages freed after a burst, such as a multi-megabyte page
// sent to many connections or a flood of cache misses, go back to the system from a background
// thread within about a second, instead of staying with the process for ten. Every thread
// allocates from one arena: with an arena per loop thread, the memory held beside the page
// cache grew with the number of cpus (a flood of cache misses that fills the 64 MiB cache grew
// the resident size by 67 MiB on 3 loops, 85 MiB on 12; 57 MiB on 12 with one arena). Each
// thread keeps freed blocks of up to 32 KiB for its next allocations, as by default: with only
// those up to 4 KiB kept, every article text or rendered page went through the one arena's
// lock, which on 11 loops took a quarter of a cache miss's CPU time (miss 155 us against
// 224 us, the flood +62 MiB against +57 MiB).
extern "C" {
const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,narenas:1,tcache_max:32768";
}
