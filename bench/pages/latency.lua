-- Adds the 99.9th percentile of latency to wrk's report (its own list stops at 99%), and, with
-- BLOG_BENCH_PACE_MS set, waits that long before each request of a connection, so that many
-- connections offer a steady rate that does not follow the server's answers.
local pace = tonumber(os.getenv("BLOG_BENCH_PACE_MS") or "")
if pace then
  function delay() return pace end
end

function done(summary, latency, requests)
  io.write(string.format("  99.9%%  %.2fms\n", latency:percentile(99.9) / 1000))
end
