#!/usr/bin/env python3
"""Fails when a link of the generated API reference leads nowhere.

Reads every HTML page of the reference and checks each href and src: a
link inside the reference must name a file that exists and, with a
fragment, an anchor that file defines; a link out of it must name a host
(an empty "http://" is a text that Doxygen took for a link). Links out are
not followed: the check needs no network."""
import html.parser
import os
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self.anchors = set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("id", "name") and value:
                self.anchors.add(value)
            if name in ("href", "src") and value is not None:
                self.links.append((tag, name, value, self.getpos()[0]))


def main(html_dir):
    pages = {}
    for root, _, files in os.walk(html_dir):
        for f in files:
            if f.endswith(".html"):
                path = os.path.join(root, f)
                page = Page()
                with open(path, encoding="utf-8", errors="replace") as stream:
                    page.feed(stream.read())
                pages[os.path.normpath(path)] = page
    broken = []
    for path, page in sorted(pages.items()):
        for tag, attr, value, line in page.links:
            where = f"{os.path.relpath(path, html_dir)}:{line}"
            url = urllib.parse.urlsplit(value)
            if url.scheme in ("javascript", "mailto", "data"):
                continue
            if url.scheme or value.startswith("//"):
                if not url.netloc:
                    broken.append(f"{where}: warning: link '{value}' names no host")
                continue
            if value.strip() == "":
                broken.append(f"{where}: warning: empty {attr} on <{tag}>")
                continue
            target = os.path.normpath(
                os.path.join(os.path.dirname(path), urllib.parse.unquote(url.path))
            ) if url.path else path
            if not os.path.exists(target):
                broken.append(f"{where}: warning: link '{value}' leads to a missing file")
                continue
            if url.fragment and target in pages and url.fragment not in pages[target].anchors:
                broken.append(f"{where}: warning: link '{value}' names a missing anchor")
    for line in broken:
        print(line, file=sys.stderr)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
