// jemalloc reads its settings from this symbol when the process starts (MALLOC_CONF in the
// environment still overrides them). Pages freed after a burst, such as a multi-megabyte page
// sent to many connections or a flood of cache misses, go back to the system from a background
// thread within about a second, instead of staying with the process for ten.
extern "C" {
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
