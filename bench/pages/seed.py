#!/usr/bin/python3
"""Prints the SQL of the benchmark content: 30 articles (28 published), 10 tags and the links
between them, with Russian titles and bodies of the size real posts have (8 to 20 KB).
The content is the same on every run, so figures from different runs compare."""
import random

TAGS = [
    ("cpp", "C++"),
    ("databases", "Базы данных"),
    ("web", "Веб"),
    ("performance", "Производительность"),
    ("networking", "Сети"),
    ("linux", "Linux"),
    ("testing", "Тестирование"),
    ("architecture", "Архитектура"),
    ("security", "Безопасность"),
    ("tools", "Инструменты"),
]

TOPICS = [
    ("Индексы в MySQL", "understanding-composite-indexes-in-mysql"),
    ("Пул соединений с базой данных", "building-a-database-connection-pool"),
    ("Асинхронный ввод-вывод", "asynchronous-input-output-explained"),
    ("Кэш страниц в памяти", "in-memory-page-cache-invalidation"),
    ("Шаблоны с контекстным экранированием", "contextual-escaping-in-html-templates"),
    ("Обработка ошибок без исключений", "error-handling-without-exceptions"),
    ("Профилирование под нагрузкой", "profiling-a-server-under-load"),
    ("Разбор HTTP-запросов", "parsing-http-requests-by-hand"),
    ("Почта через SMTP", "sending-notification-mail-over-smtp"),
    ("Тесты против настоящей базы", "testing-against-a-real-database"),
]

SENTENCES = [
    "Когда сервер отвечает медленно, первым делом стоит посмотреть, куда уходит время запроса.",
    "Измерения без базовой линии почти ничего не говорят: важно, с чем мы сравниваем результат.",
    "Кэш хорош ровно до тех пор, пока мы уверены, что он сбрасывается после каждого изменения.",
    "Запрос к базе данных обходится в сотни микросекунд, а чтение из памяти — в десятки наносекунд.",
    "Составной индекс работает слева направо, и порядок столбцов в нём имеет решающее значение.",
    "Каждое соединение с сервером базы данных занимает память и на клиенте, и на сервере.",
    "Пул соединений снимает с приложения заботу о повторном подключении после обрыва связи.",
    "Шаблонизатор с контекстным экранированием знает, где в разметке находится подставляемое значение.",
    "Ошибку лучше вернуть вызывающему коду как значение, чем выбросить и надеяться на лучшее.",
    "Под нагрузкой проявляются блокировки, которые в обычной работе совсем незаметны.",
    "Профилировщик показывает горячие функции, но не всегда объясняет, почему они горячие.",
    "Заголовок запроса ограничен по размеру, чтобы один клиент не мог занять всю память сервера.",
    "Постоянные соединения экономят рукопожатия TCP, но каждое открытое соединение стоит ресурсов.",
    "Письмо администратору отправляется только при внутренней ошибке, а не при каждой странице.",
    "Тест, который ходит в настоящую базу данных, ловит ошибки, невидимые для заглушек.",
    "Регистр букв в адресе страницы не важен для базы данных, но важен для ключа кэша.",
    "Время ответа на девяносто девятом перцентиле честнее среднего: оно показывает худшие случаи.",
    "Мы сохраняем данные страницы в кэше до отрисовки, поэтому запись появляется даже при сбое шаблона.",
    "Разделяемая блокировка чтения позволяет многим запросам одновременно читать одну запись кэша.",
    "Статические файлы отдаются прямо с диска, без участия обработчиков и базы данных.",
    "Даты публикации хранятся в UTC, а на странице показываются с русским названием месяца.",
    "Если база данных недоступна, посетитель видит страницу ошибки, а сервер продолжает работать.",
    "Утечку памяти проще всего заметить, если долго держать нагрузку и следить за размером процесса.",
    "Медленный почтовый сервер не должен задерживать ответы на запросы к закэшированным страницам.",
]

CODE = [
    "auto page = cache.Get(key);\nif (!page) {\n  page = Build(request);\n  cache.Set(key, page);\n}\nreturn Render(\"article\", *page);",
    "SELECT id, url, title, preview_text\n  FROM article\n WHERE is_active = 1\n ORDER BY publish_time DESC;",
    "for (int attempt = 0; attempt &lt; 3; ++attempt) {\n  if (auto rc = Send(message); rc) return rc;\n}",
]


def sql_text(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "''") + "'"


def body(rng, size):
    parts = []
    total = 0
    while total < size:
        if parts and rng.random() < 0.15:
            piece = "<pre><code>" + rng.choice(CODE) + "</code></pre>"
        elif parts and rng.random() < 0.1:
            piece = "<h2>" + rng.choice(SENTENCES).rstrip(".:") + "</h2>"
        else:
            piece = "<p>" + " ".join(rng.choice(SENTENCES) for _ in range(rng.randint(3, 7))) + "</p>"
        parts.append(piece)
        total += len(piece.encode())
    return "\n".join(parts)


def main():
    rng = random.Random(20261220)
    print("SET NAMES utf8mb4;")
    print("INSERT INTO tag (id, url, tag) VALUES")
    print(",\n".join(f"({i}, {sql_text(url)}, {sql_text(name)})" for i, (url, name) in enumerate(TAGS, 1)) + ";")
    rows, links = [], []
    for i in range(1, 31):
        title, slug = TOPICS[(i - 1) % len(TOPICS)]
        part = (i - 1) // len(TOPICS) + 1
        title = f"{title}: часть {part}"
        slug = f"{slug}-part-{part}"
        active = 0 if i in (7, 23) else 1
        preview = " ".join(rng.choice(SENTENCES) for _ in range(2))[:250]
        text = body(rng, rng.randint(8000, 20000))
        when = f"2026-{(i - 1) // 3 + 1:02d}-{(i * 7) % 27 + 1:02d} 10:00:00"
        rows.append(
            f"({i}, {sql_text(slug)}, '{when}', {sql_text(title)}, '/img/cache.svg', {sql_text(text)}, "
            f"{sql_text(preview)}, {sql_text('блог, ' + title.lower())}, {sql_text(preview[:160])}, {active})")
        for tag in rng.sample(range(1, len(TAGS) + 1), rng.randint(2, 4)):
            links.append(f"({i}, {tag})")
    print("INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, "
          "meta_desc, is_active) VALUES")
    print(",\n".join(rows) + ";")
    print("INSERT INTO article_tag (article_id, tag_id) VALUES")
    print(",\n".join(links) + ";")


if __name__ == "__main__":
    main()
