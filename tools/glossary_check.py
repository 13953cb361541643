#!/usr/bin/env python3
"""Checks that every name of docs/glossary.md carries its glossary line at its declaration.

An entry is a line "- `NAME`, `NAME2` — what it is." A source line under src/ must hold
the comment "// what it is" (the full stop may be left out) and declare the first name, on that line or on the first line after the comment block that
holds it (a comment above its declaration); the case of the letters does not count. A name that
nothing declares (a unit's) may stand in the comment itself: "// NAME — what it is". Entries
of prefixes (a name ending in "_") are left out.
Prints the entries it cannot find and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    entries = []
    for line in open(os.path.join(ROOT, "docs", "glossary.md"), encoding="utf-8"):
        m = re.match(r"- ((?:`[^`]+`(?:, )?)+) — (.+)$", line.rstrip("\n"))
        if m:
            names = re.findall(r"`([^`]+)`", m.group(1))
            if not names[0].endswith("_"):
                entries.append((names[0], m.group(2).rstrip(".")))
    sources = []
    for d, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in files:
            if f.endswith((".h", ".cpp")):
                sources.append(open(os.path.join(d, f), encoding="utf-8").read().split("\n"))
    missing = 0
    for name, text in entries:
        word = re.compile(r"(?<![\w])" + re.escape(name) + r"(?!\w)")
        comment = "// " + text
        found = False
        for lines in sources:
            for i, l in enumerate(lines):
                stripped = l.rstrip().rstrip(".")
                if stripped.lower() == f"// {name} — {text}".lower():
                    found = True  # a unit's name, declared nowhere: the line names it
                    break
                if not stripped.lower().endswith(comment.lower()):
                    continue
                code = stripped[: len(stripped) - len(comment)]
                k = i + 1  # past the rest of a comment block above a declaration
                while k < len(lines) and lines[k].lstrip().startswith("//"):
                    k += 1
                nxt = lines[k] if k < len(lines) else ""
                if word.search(code) or (not code.strip() and word.search(nxt)):
                    found = True
                    break
            if found:
                break
        if not found:
            missing += 1
            print(f"{name}: no declaration with the comment \"{comment}\"")
    print(f"{len(entries)} glossary entries, {missing} without their line at a declaration")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
