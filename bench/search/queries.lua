-- Each request asks the search page for one of a reader's queries, picked at random: single
-- words, word pairs in other forms than the articles hold, a short technical word, a word no
-- article has, and now and then the second page of results. The benchmark's bodies are made of
-- a few dozen sentences, so each of these words is in nearly every article; with
-- BLOG_BENCH_QUERIES=titles the queries are words of one title in ten instead.
local common = {
  "кэш", "кэша", "пул соединений", "индексы", "базами данных", "запросов", "блокировки чтения",
  "профилировщик", "память сервера", "ошибку", "UTC", "TCP", "шаблонизатор экранирование",
  "перцентиле", "нагрузкой", "статические файлы", "почтовый сервер", "тест базы данных",
  "соединение с сервером базы данных", "квантовый",
}
local titles = {
  "MySQL", "SMTP", "исключений", "HTTP-запросов", "ввод-вывод", "профилирование", "квантовый",
}
local queries = os.getenv("BLOG_BENCH_QUERIES") == "titles" and titles or common

local function encode(s)
  return (s:gsub("[^%w%-%._~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end

local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("id", threads)
end

function init(args)
  math.randomseed(os.time() * 1000 + id)
end

-- The last query finds nothing, so it has no second page.
function request()
  local n = math.random(#queries)
  local path = "/search?q=" .. encode(queries[n])
  if n < #queries and math.random(5) == 1 then path = path .. "&page=2" end
  return wrk.format("GET", path)
end
