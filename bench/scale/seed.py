#!/usr/bin/python3
"""Prints the SQL of N published articles (the first argument) with the page benchmark's titles,
sentences, tags and body sizes (8 to 20 KB), in multi-row INSERTs of 200 rows, so that even
10,000 articles load in seconds. Bodies come from a pool of 200, which the pages show the same
way as 10,000 different ones. The same N gives the same content on every run."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pages"))
import seed as pages  # noqa: E402

BATCH = 200


def main():
    count = int(sys.argv[1])
    rng = random.Random(20261222)
    bodies = [pages.body(rng, rng.randint(8000, 20000)) for _ in range(200)]
    print("SET NAMES utf8mb4;")
    print("INSERT INTO tag (id, url, tag) VALUES")
    print(",\n".join(f"({i}, {pages.sql_text(url)}, {pages.sql_text(name)})"
                     for i, (url, name) in enumerate(pages.TAGS, 1)) + ";")
    for start in range(1, count + 1, BATCH):
        rows, links = [], []
        for i in range(start, min(start + BATCH, count + 1)):
            topic, slug = pages.TOPICS[(i - 1) % len(pages.TOPICS)]
            title = f"{topic}: часть {i}"
            preview = " ".join(rng.choice(pages.SENTENCES) for _ in range(2))[:250]
            when = f"20{10 + i % 16:02d}-{i % 12 + 1:02d}-{i % 28 + 1:02d} 10:00:00"
            rows.append(f"({i}, {pages.sql_text(slug + '-' + str(i))}, '{when}', {pages.sql_text(title)}, "
                        f"{pages.sql_text(rng.choice(bodies))}, {pages.sql_text(preview)}, 1)")
            for tag in rng.sample(range(1, len(pages.TAGS) + 1), rng.randint(2, 4)):
                links.append(f"({i}, {tag})")
        print("INSERT INTO article (id, url, publish_time, title, text, preview_text, is_active) VALUES")
        print(",\n".join(rows) + ";")
        print("INSERT INTO article_tag (article_id, tag_id) VALUES " + ", ".join(links) + ";")


main()
