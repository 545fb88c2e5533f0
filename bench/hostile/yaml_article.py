#!/usr/bin/python3
"""Prints the SQL of one published article, "yaml-dashes", whose only content is a fenced YAML
block of "- " repeated to 640 KB, as Markdown renders it: the input that made the highlighter
work for seconds on each build of the page."""

BLOCK_BYTES = 640 * 1024

code = "- " * (BLOCK_BYTES // 2)
text = f'<pre><code class="language-yaml">{code}\n</code></pre>\n'
print(
    "INSERT INTO article (url, publish_time, title, image, text, preview_text, is_active) VALUES "
    f"('yaml-dashes', '2025-05-01 10:00:00', 'YAML', '/img/http.svg', '{text}', 'YAML', 1);"
)
