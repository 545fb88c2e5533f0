"""Writes a WordPress export of N posts to standard output: Cyrillic percent-encoded slugs,
block comments, paragraphs, a code shortcode, two categories and a tag each, a comment, and
bodies of 8 to 20 KB, as the page benchmark's articles are."""
import random
import sys
import urllib.parse

count = int(sys.argv[1])
random.seed(7)
words = ("индекс транзакция кэш запрос сервер память поток очередь журнал таблица "
         "ключ страница диск сеть задержка нагрузка").split()

def paragraph():
    return " ".join(random.choice(words) for _ in range(60)) + "."

out = sys.stdout
out.write('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0" '
          'xmlns:excerpt="http://wordpress.org/export/1.2/excerpt/" '
          'xmlns:content="http://purl.org/rss/1.0/modules/content/" '
          'xmlns:dc="http://purl.org/dc/elements/1.1/" '
          'xmlns:wp="http://wordpress.org/export/1.2/">\n<channel>\n'
          '<title>Bench</title><link>https://old.example.ru</link>\n'
          '<wp:wxr_version>1.2</wp:wxr_version><wp:base_site_url>https://old.example.ru'
          '</wp:base_site_url>\n')
for i in range(1, count + 1):
    slug = urllib.parse.quote(f"запись-{i}").lower()
    blocks = []
    for _ in range(random.randint(6, 15)):
        blocks.append(f"<!-- wp:paragraph -->\n<p>{paragraph()}</p>\n<!-- /wp:paragraph -->")
    body = "\n\n".join(blocks) + '\n\n[code lang="cpp"]int main() { return 0; }[/code]\n\nКонец.'
    cat = i % 40
    out.write(f"""<item><title><![CDATA[Запись номер {i}]]></title>
<link>https://old.example.ru/2019/05/{slug}/</link>
<guid isPermaLink="false">https://old.example.ru/?p={i}</guid>
<content:encoded><![CDATA[{body}]]></content:encoded>
<excerpt:encoded><![CDATA[Коротко о записи {i}]]></excerpt:encoded>
<wp:post_id>{i}</wp:post_id>
<wp:post_date><![CDATA[2019-05-12 10:00:00]]></wp:post_date>
<wp:post_date_gmt><![CDATA[2019-05-12 07:{i % 60:02d}:{i // 60 % 60:02d}]]></wp:post_date_gmt>
<wp:post_name><![CDATA[{slug}]]></wp:post_name>
<wp:status><![CDATA[publish]]></wp:status>
<wp:post_type><![CDATA[post]]></wp:post_type>
<category domain="category" nicename="kategoriya-{cat}"><![CDATA[Категория {cat}]]></category>
<category domain="category" nicename="obshchee"><![CDATA[Общее]]></category>
<category domain="post_tag" nicename="tag-{i % 100}"><![CDATA[Тег {i % 100}]]></category>
<wp:comment><wp:comment_id>{i}</wp:comment_id><wp:comment_content><![CDATA[Спасибо]]></wp:comment_content></wp:comment>
</item>
""")
out.write("</channel>\n</rss>\n")
