#!/usr/bin/python3
"""Prints the SQL of two published articles with the same ten code blocks in ten languages:
"code-highlighted" names each block's language, "code-plain" names a language no highlighter
knows, so its blocks are scanned and left as they are. The rest of both pages is the same."""

BLOCKS = [
    ("sql", "SELECT a.id, a.title, COUNT(t.tag_id) AS tags\nFROM article a\n"
            "LEFT JOIN article_tag t ON t.article_id = a.id\nWHERE a.is_active = 1 -- published\n"
            "GROUP BY a.id ORDER BY a.publish_time DESC LIMIT 10;"),
    ("cpp", "#include <string>\n\nstd::expected<int, Error> Parse(std::string_view s) {\n"
            "  int value = 0;  // digits only\n  for (char c : s) {\n"
            "    if (c < '0' || c > '9') return std::unexpected(Error(\"not a number\"));\n"
            "    value = value * 10 + (c - '0');\n  }\n  return value;\n}"),
    ("go", "func handler(w http.ResponseWriter, r *http.Request) {\n"
           "\tctx, cancel := context.WithTimeout(r.Context(), 2*time.Second)\n\tdefer cancel()\n"
           "\tif err := db.PingContext(ctx); err != nil {\n\t\thttp.Error(w, \"down\", 503)\n"
           "\t\treturn\n\t}\n\tfmt.Fprintf(w, \"ok %d\\n\", 42)\n}"),
    ("python", "def stems(words: list[str]) -> dict[str, int]:\n    \"\"\"Counts each stem.\"\"\"\n"
               "    counts = {}\n    for w in words:\n        s = w.lower().rstrip('s')  # crude\n"
               "        counts[s] = counts.get(s, 0) + 1\n    return counts"),
    ("js", "document.querySelectorAll('pre > code').forEach((code) => {\n"
           "  const button = document.createElement('button');\n  button.textContent = `Copy ${1}`;\n"
           "  button.addEventListener('click', () => navigator.clipboard.writeText(code.textContent));\n"
           "  code.parentNode.appendChild(button); // after the code\n});"),
    ("ts", "interface Article { id: number; title: string; tags?: string[] }\n\n"
           "export function titles(list: Article[]): string[] {\n"
           "  return list.filter((a) => a.id > 0).map((a) => a.title.trim());\n}"),
    ("sh", "#!/bin/sh\nset -eu\nfor f in \"$HOME\"/logs/*.log; do\n"
           "  grep -c 'ERROR' \"$f\" || true  # count errors\ndone | sort -n | tail -n 3"),
    ("yaml", "server:\n  port: 8080\n  workers: 4\ndatabase:\n  host: \"127.0.0.1\"\n"
             "  pool: { min: 2, max: 16 }  # connections\nfeatures:\n  - markdown\n  - media"),
    ("rust", "fn median(v: &mut Vec<f64>) -> Option<f64> {\n    if v.is_empty() { return None; }\n"
             "    v.sort_by(|a, b| a.partial_cmp(b).unwrap());\n    let mid = v.len() / 2;\n"
             "    Some(if v.len() % 2 == 0 { (v[mid - 1] + v[mid]) / 2.0 } else { v[mid] })\n}"),
    ("json", "{\n  \"pid\": { \"cpu\": 1.5, \"ram\": 10485760, \"conns\": 12 },\n"
             "  \"os\": { \"load_avg\": [0.4, 0.3, 0.2], \"ok\": true, \"note\": null }\n}"),
]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def body(highlighted):
    parts = ["<p>Десять примеров кода на разных языках.</p>"]
    for language, code in BLOCKS:
        name = language if highlighted else "none"
        parts.append(f"<h2>{language}</h2>\n<pre><code class=\"language-{name}\">{escape(code)}\n</code></pre>")
    return "\n".join(parts)


def sql_text(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "''") + "'"


for url, highlighted in (("code-highlighted", True), ("code-plain", False)):
    print(
        "INSERT INTO article (url, publish_time, title, image, text, preview_text, is_active) VALUES "
        f"({sql_text(url)}, '2025-05-01 10:00:00', 'Десять блоков кода', '/img/http.svg', "
        f"{sql_text(body(highlighted))}, 'Примеры кода', 1);"
    )
