#!/usr/bin/env python3
"""Reads an exported folder back with other tools' parsers and compares it with the archive it
came from, read straight from its database: Markdown front matter with a YAML parser, the JSON
against its schema, every HTML page as XML, with no script, event attribute or remote load.

Usage: check-export.py FORMAT FOLDER ARCHIVE JOURNAL TITLE SCHEMA
Prints what is wrong and exits 1, or exits 0."""

import json
import os
import re
import sqlite3
import sys
import xml.etree.ElementTree as ElementTree

import jsonschema
import yaml

PROPERTIES = ["tags", "mood", "music", "security", "picture", "url"]


def archive_entries(path, journal, title):
    """The journal's entries that are not marked deleted, in the order of their times."""
    database = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    columns = {row[1] for row in database.execute("PRAGMA table_info(entry_texts)")}
    present = [name for name in PROPERTIES if name in columns]
    rows = database.execute(
        "SELECT item_id, event_time, subject, text || text_rest"
        + "".join(", " + name for name in present)
        + " FROM entries JOIN entry_texts USING (id)"
        " WHERE journal = (SELECT id FROM journals WHERE name = ?) AND NOT deleted"
        " ORDER BY entries.id", (journal,))
    entries = []
    for row in rows:
        entry = {"itemid": row[0], "date": row[1].replace(" ", "T"), "title": row[2],
                 "text": row[3], "journal": title,
                 "tags": [], "mood": "", "music": "", "security": "", "picture": "", "url": ""}
        for name, value in zip(present, row[4:]):
            entry[name] = ([tag.strip() for tag in value.split(",") if tag.strip()]
                           if name == "tags" else value)
        entries.append(entry)
    return entries


def check_markdown(folder, expected, problems):
    name_pattern = re.compile(r"^\d{4}/\d{2}/(\d{4}-\d{2}-\d{2})-(\d+)(-[a-z0-9-]{1,60})?\.md$")
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            relative = os.path.relpath(os.path.join(root, name), folder)
            match = name_pattern.match(relative)
            if not match:
                problems.append("unexpected file name " + relative)
                continue
            with open(os.path.join(root, name), encoding="utf-8") as file:
                text = file.read()
            if not text.startswith("---\n"):
                problems.append(relative + ": no front matter")
                continue
            end = text.index("\n---\n", 3)
            matter = yaml.safe_load(text[4:end])
            matter["text"] = text[end + 5:]
            found[int(match.group(2))] = (relative, matter)
    if sorted(found) != sorted(entry["itemid"] for entry in expected):
        problems.append("markdown files for items %s, archive has %s"
                        % (sorted(found), sorted(e["itemid"] for e in expected)))
    for entry in expected:
        if entry["itemid"] not in found:
            continue
        relative, matter = found[entry["itemid"]]
        want = dict(entry)
        if want["text"] and not want["text"].endswith("\n"):
            want["text"] += "\n"
        if matter != want:
            problems.append("%s: %r != %r" % (relative, matter, want))
        if not relative.split("/")[2].startswith(entry["date"][:10]):
            problems.append(relative + ": not named by its date")


def check_json(folder, expected, schema_path, title, problems):
    with open(os.path.join(folder, "journal.json"), encoding="utf-8") as file:
        document = json.load(file)
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    try:
        jsonschema.validate(document, schema)
    except jsonschema.ValidationError as error:
        problems.append("journal.json: " + error.message)
    if document.get("journal") != title:
        problems.append("journal.json names %r" % document.get("journal"))
    if document.get("entries") != expected:
        problems.append("journal.json entries %r != %r" % (document.get("entries"), expected))


LOADING_ATTRIBUTES = {"src", "srcset", "data", "poster", "background", "style", "action",
                      "formaction", "codebase", "manifest", "content"}


def check_html(folder, expected, problems):
    pages = 0
    entry_pages = set()
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if name.endswith(".css"):
                with open(path, encoding="utf-8") as file:
                    if re.search(r"url\(|@import", file.read()):
                        problems.append(relative + ": the stylesheet loads something")
                continue
            if not name.endswith(".html"):
                problems.append("unexpected file " + relative)
                continue
            pages += 1
            match = re.match(r"^\d{4}-\d{2}-\d{2}-(\d+)(-[a-z0-9-]{1,60})?\.html$", name)
            if match:
                entry_pages.add(int(match.group(1)))
            with open(path, encoding="utf-8") as file:
                text = file.read()
            try:
                tree = ElementTree.fromstring(text.replace("<!DOCTYPE html>", "", 1))
            except ElementTree.ParseError as error:
                problems.append("%s is not well-formed: %s" % (relative, error))
                continue
            for element in tree.iter():
                tag = element.tag.lower()
                if tag in ("script", "iframe", "object", "embed", "img", "style", "form",
                           "svg", "base", "meta") and not (tag == "meta" and
                                                          list(element.attrib) == ["charset"]):
                    problems.append("%s: <%s>" % (relative, tag))
                for attribute, value in element.attrib.items():
                    if attribute.lower().startswith("on"):
                        problems.append("%s: event attribute %s" % (relative, attribute))
                    squeezed = re.sub(r"[\x00-\x20]", "", value).lower()
                    if re.match(r"^(javascript|vbscript|data):", squeezed):
                        problems.append("%s: %s=%r" % (relative, attribute, value))
                    if attribute.lower() in LOADING_ATTRIBUTES and attribute != "charset":
                        problems.append("%s: loading attribute %s" % (relative, attribute))
                    if (attribute.lower() == "href" and tag != "a"
                            and re.match(r"^[a-z][a-z0-9+.-]*:", squeezed)):
                        problems.append("%s: <%s href=%r>" % (relative, tag, value))
    if entry_pages != {entry["itemid"] for entry in expected}:
        problems.append("entry pages %s != %s"
                        % (sorted(entry_pages), sorted(e["itemid"] for e in expected)))
    if not os.path.exists(os.path.join(folder, "index.html")):
        problems.append("no index.html")
    return pages


def main():
    format_name, folder, archive, journal, title, schema = sys.argv[1:7]
    expected = archive_entries(archive, journal, title)
    problems = []
    if format_name == "markdown":
        check_markdown(folder, expected, problems)
    elif format_name == "json":
        check_json(folder, expected, schema, title, problems)
    else:
        check_html(folder, expected, problems)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


main()
