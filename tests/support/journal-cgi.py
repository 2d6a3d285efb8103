#!/usr/bin/python3
# A small journal server as a CGI script, for the tests that run real web servers: it answers
# "login", "postevent", "getevents" and "syncitems" for the user demo (password demo) the way the
# journal test server does (a sync's pages hold five items, each entry's time its number of
# minutes after 2020-01-01), one key or value a line, empty values as empty lines. Each request body is appended
# to bodies.log beside the script, one a line, as it came; the posted entries are kept in
# entries.log. With "crlf" in the query string every line of the reply ends in CR LF.
import datetime
import os
import sys
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
length = int(os.environ.get("CONTENT_LENGTH") or "0")
body = sys.stdin.buffer.read(length) if length > 0 else b""
with open(os.path.join(here, "bodies.log"), "ab") as log:
    log.write(body + b"\n")

fields = dict(urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True,
                                     encoding="latin-1"))
entries_path = os.path.join(here, "entries.log")


def entries():
    if not os.path.exists(entries_path):
        return []
    with open(entries_path, encoding="latin-1") as kept:
        return [line.rstrip("\n").split("\t") for line in kept if line.strip("\n")]


SYNC_PAGE = 5


def changed_after(last_sync):
    """A page of the entries changed after last_sync, oldest first, and how many there are."""
    start = datetime.datetime(2020, 1, 1)
    timed = [((start + datetime.timedelta(minutes=int(item))).strftime("%Y-%m-%d %H:%M:%S"),
              item, subject, event) for item, subject, event in entries()]
    after = [entry for entry in timed if entry[0] > (last_sync or "")]
    return after[:SYNC_PAGE], len(after)


def answer():
    if fields.get("user") != "demo" or fields.get("password") != "demo":
        return [("success", "FAIL"), ("errmsg", "Invalid password")]
    mode = fields.get("mode")
    if mode == "login":
        # An empty value between others: the pairs after it must keep their places.
        return [("success", "OK"), ("name", "Demo Writer"), ("message", ""),
                ("friend_count", "0"), ("mood_count", "0")]
    if mode == "postevent":
        one_line = lambda text: text.replace("\n", " ").replace("\t", " ")
        kept = entries()
        item = str(len(kept) + 1)
        with open(entries_path, "a", encoding="latin-1") as out:
            out.write("\t".join([item, one_line(fields.get("subject", "")),
                                 one_line(fields.get("event", ""))]) + "\n")
        return [("success", "OK"), ("itemid", item), ("anum", "0")]
    if mode == "syncitems":
        page, total = changed_after(fields.get("lastsync"))
        pairs = [("success", "OK"), ("sync_total", str(total)), ("sync_count", str(len(page)))]
        for number, (time, item, _, _) in enumerate(page, 1):
            prefix = "sync_%d_" % number
            pairs += [(prefix + "item", "L-" + item), (prefix + "action", "create"),
                      (prefix + "time", time)]
        return pairs
    if mode == "getevents" and fields.get("selecttype") == "syncitems":
        page, _ = changed_after(fields.get("lastsync"))
        pairs = [("success", "OK"), ("events_count", str(len(page)))]
        for number, (time, item, subject, event) in enumerate(page, 1):
            prefix = "events_%d_" % number
            pairs += [(prefix + "itemid", item), (prefix + "eventtime", time),
                      (prefix + "subject", subject),
                      (prefix + "event", urllib.parse.quote(event, safe=""))]
        return pairs
    if mode == "getevents":
        latest = list(reversed(entries()))[:int(fields.get("howmany") or "20")]
        pairs = [("success", "OK"), ("events_count", str(len(latest)))]
        for number, (item, subject, event) in enumerate(latest, 1):
            prefix = "events_%d_" % number
            pairs += [(prefix + "itemid", item), (prefix + "subject", subject),
                      (prefix + "event", urllib.parse.quote(event, safe=""))]
        return pairs
    return [("success", "FAIL"), ("errmsg", "Unknown mode")]


end = "\r\n" if "crlf" in os.environ.get("QUERY_STRING", "") else "\n"
text = "".join(key + end + value + end for key, value in answer())
sys.stdout.buffer.write(b"Content-Type: text/plain; charset=utf-8\n\n" + text.encode("latin-1"))
