#!/usr/bin/python3
"""Reads a feed with feedparser, or a sitemap with the standard XML parser, and prints what
the end-to-end tests compare as JSON: read_xml.py feed|sitemap FILE."""
import json
import sys
import time
import xml.etree.ElementTree as ET

import feedparser


def stamp(parsed):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", parsed) if parsed else None


def feed(path):
    d = feedparser.parse(path)
    return {
        "bozo": bool(d.bozo),
        "bozo_exception": str(d.get("bozo_exception", "")),
        "version": d.version,
        "title": d.feed.get("title"),
        "subtitle": d.feed.get("subtitle"),
        "id": d.feed.get("id"),
        "updated": stamp(d.feed.get("updated_parsed")),
        "author": d.feed.get("author"),
        "links": {l.get("rel"): l.get("href") for l in d.feed.get("links", [])},
        "entries": [
            {
                "id": e.get("id"),
                "title": e.get("title"),
                "link": e.get("link"),
                "published": stamp(e.get("published_parsed")),
                "updated": stamp(e.get("updated_parsed")),
                "summary": e.get("summary"),
                "content": e.content[0].value if e.get("content") else None,
                "tags": [t.term for t in e.get("tags", [])],
            }
            for e in d.entries
        ],
    }


def sitemap(path):
    ns = {"s": "http://www.sitemaps.org/schemas/sitemap/0.9"}
    root = ET.parse(path).getroot()
    if root.tag != "{http://www.sitemaps.org/schemas/sitemap/0.9}urlset":
        raise SystemExit("root is " + root.tag)
    return [
        {"loc": u.findtext("s:loc", namespaces=ns), "lastmod": u.findtext("s:lastmod", namespaces=ns)}
        for u in root.findall("s:url", ns)
    ]


kind, path = sys.argv[1], sys.argv[2]
print(json.dumps(feed(path) if kind == "feed" else sitemap(path), ensure_ascii=False))
