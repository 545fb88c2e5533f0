-- Requests that always reach the database (an article slug in a random letter case, so the
-- page-data cache misses), counted per wall-clock second as served pages, error pages, and other
-- failures, so the caller can split the counts at the moments the database stopped and came back.
-- The cache-missing requests themselves, as the page benchmark makes them.
dofile(os.getenv("BLOG_SOURCE_DIR") .. "/bench/pages/miss.lua")

local threads_seen = {}
local number_thread = setup
function setup(thread)
  number_thread(thread)
  threads_seen[#threads_seen + 1] = thread
end

-- Per second: served pages, error pages, other responses. Flat tables, because copying nested
-- ones out of a thread crashes wrk 4.1.
served, error_pages, other = {}, {}, {}

local function count(tally, second)
  tally[second] = (tally[second] or 0) + 1
end

function response(status, headers, body)
  local now = os.time()
  if status == 200 then
    count(served, now)
  elseif status >= 500 and string.find(body, "error-page__code", 1, true) then
    count(error_pages, now)
  else
    count(other, now)
  end
end

function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads_seen) do
    for column, name in ipairs({"served", "error_pages", "other"}) do
      for second, n in pairs(thread:get(name)) do
        local row = total[second] or {0, 0, 0}
        row[column] = row[column] + n
        total[second] = row
      end
    end
  end
  for second, row in pairs(total) do
    print(string.format("second %d %d %d %d", second, row[1], row[2], row[3]))
  end
end
