-- Each request names a published article by its slug in a random letter case. The database
-- matches the slug without regard to case, while the page-data cache keys on the exact text, so
-- practically every request misses the cache and builds the page from the database.
local slugs = {}
for slug in string.gmatch(os.getenv("BLOG_BENCH_SLUGS") or "", "[^,]+") do
  slugs[#slugs + 1] = slug
end

local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("id", threads)
end

function init(args)
  math.randomseed(os.time() * 1000 + id)
end

local function anycase(letter)
  if math.random(2) == 1 then return letter:upper() end
  return letter
end

function request()
  local slug = slugs[math.random(#slugs)]
  return wrk.format("GET", "/article/" .. (slug:gsub("%a", anycase)))
end
