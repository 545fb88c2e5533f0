#!/usr/bin/python3
"""Parses each HTML document of a JSON list with the standard library's HTML parser and
prints, as a JSON list, what it saw in each: the text, its character references decoded,
and the tags in order: parse_html.py FILE."""
import json
import sys
from html.parser import HTMLParser


class Seen(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.tags = []

    def handle_starttag(self, tag, attrs):
        shown = "".join(f' {name}="{value}"' for name, value in sorted(attrs, key=str))
        self.tags.append(f"<{tag}{shown}>")

    def handle_endtag(self, tag):
        self.tags.append(f"</{tag}>")

    def handle_data(self, data):
        self.text.append(data)


def parse(document):
    seen = Seen()
    seen.feed(document)
    seen.close()
    return {"text": "".join(seen.text), "tags": seen.tags}


with open(sys.argv[1], encoding="utf-8") as f:
    documents = json.load(f)
json.dump([parse(d) for d in documents], sys.stdout)
