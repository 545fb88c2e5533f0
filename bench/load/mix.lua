-- Readers on the main, article and tag pages, and an administrator adding a tag in
-- BLOG_BENCH_WRITE_PERCENT (default 5) of the requests. Tag URLs are unique per thread and run
-- (the BLOG_BENCH_RUN prefix). With BLOG_BENCH_WRITE_ARTICLE (an id) and
-- BLOG_BENCH_WRITE_ARTICLE_URL (its URL) the writes save that article instead, with a new title
-- each time (unpublished: an article save empties the whole page-data cache, and the pages the
-- readers read stay as they are). With BLOG_BENCH_WRITE_TAG (an id) and BLOG_BENCH_WRITE_TAG_URL
-- (its URL) the writes rename that tag, keeping its URL (a tag that articles carry: each rename
-- empties the whole cache). BLOG_BENCH_DELAY_MS, when set, paces each connection.
local function list(name)
  local items = {}
  for item in string.gmatch(os.getenv(name) or "", "[^,]+") do items[#items + 1] = item end
  return items
end

local paths = {"/"}
for _, slug in ipairs(list("BLOG_BENCH_SLUGS")) do paths[#paths + 1] = "/article/" .. slug end
for _, slug in ipairs(list("BLOG_BENCH_TAGS")) do paths[#paths + 1] = "/tag/" .. slug end
local write_percent = tonumber(os.getenv("BLOG_BENCH_WRITE_PERCENT") or "5")
local run = os.getenv("BLOG_BENCH_RUN") or "run"
local article = os.getenv("BLOG_BENCH_WRITE_ARTICLE")
local article_url = os.getenv("BLOG_BENCH_WRITE_ARTICLE_URL")
local tag = os.getenv("BLOG_BENCH_WRITE_TAG")
local tag_url = os.getenv("BLOG_BENCH_WRITE_TAG_URL")
local write_headers = {
  ["Authorization"] = os.getenv("BLOG_BENCH_AUTH"),
  ["Content-Type"] = "application/x-www-form-urlencoded",
}

local pause = tonumber(os.getenv("BLOG_BENCH_DELAY_MS") or "")
if pause then
  function delay() return pause end
end

local threads_seen = {}
function setup(thread)
  threads_seen[#threads_seen + 1] = thread
  thread:set("id", #threads_seen)
end

local writes = 0
statuses = {}

function init(args)
  math.randomseed(os.time() * 1000 + id)
end

function request()
  if math.random() * 100 < write_percent then
    writes = writes + 1
    local name = string.format("%s-%d-%d", run, id, writes)
    if article then
      return wrk.format("POST", "/admin/article/edit/" .. article, write_headers,
                        "title=" .. name .. "&url=" .. article_url ..
                        "&image=%2Fimg%2Fcover.svg&text=%3Cp%3E" .. name ..
                        "%3C%2Fp%3E&publish_time=2024-01-01")
    end
    if tag then
      return wrk.format("POST", "/admin/tag/edit/" .. tag, write_headers,
                        "tag=" .. name .. "&url=" .. tag_url)
    end
    return wrk.format("POST", "/admin/tag/add", write_headers, "tag=" .. name .. "&url=" .. name)
  end
  return wrk.format("GET", paths[math.random(#paths)])
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads_seen) do
    for status, n in pairs(thread:get("statuses")) do total[status] = (total[status] or 0) + n end
  end
  local line = "statuses:"
  for status, n in pairs(total) do line = line .. string.format(" %d=%d", status, n) end
  print(line)
end
