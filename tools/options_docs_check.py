#!/usr/bin/env python3
"""Checks that the host options of src/hosts/options.cpp are the options the docs describe.

The options are the names of the table kHostOptions. Each of them must appear, and no other
"--" option may, in the options table of README.md and of docs/harness.md (their rows that
begin with "| `--") and in the HOST OPTIONS section of the man page packaging/tutor.6.
To show that it would notice, it also reads a copy of options.cpp with one more row planted
in the table, whose option every one of the three must be found to lack.
Prints what differs and exits 1 when anything does.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OPTION = re.compile(r"--[a-z][a-z-]*")
PLANTED = "--planted-option"


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def table_options(source):
    """The names of the rows of kHostOptions, in order."""
    m = re.search(r"kHostOptions\[\] = \{\n(.*?)\n\};", source, re.S)
    if not m:
        sys.exit("options_docs_check: no table kHostOptions in src/hosts/options.cpp")
    return re.findall(r'^\s*\{"(--[a-z][a-z-]*)",', m.group(1), re.M)


def markdown_options(text):
    rows = [line for line in text.splitlines() if line.startswith("| `--")]
    return set(OPTION.findall("\n".join(rows)))


def man_options(text):
    m = re.search(r"^\.SH HOST OPTIONS\n(.*?)^\.SH ", text, re.S | re.M)
    return set(OPTION.findall(m.group(1).replace("\\-", "-"))) if m else set()


def differences(options, docs):
    out = []
    for name, documented in docs.items():
        for o in options:
            if o not in documented:
                out.append(f"{name}: {o} is an option but is not described")
        for o in sorted(documented - set(options)):
            out.append(f"{name}: {o} is described but is no option")
    return out


def main():
    docs = {
        "README.md": markdown_options(read("README.md")),
        "docs/harness.md": markdown_options(read("docs/harness.md")),
        "packaging/tutor.6": man_options(read("packaging/tutor.6")),
    }
    source = read("src/hosts/options.cpp")
    options = table_options(source)
    if len(options) < 2 or len(set(options)) != len(options):
        sys.exit(f"options_docs_check: the table's names make no sense: {options}")
    found = differences(options, docs)
    for line in found:
        print(line)
    row = f'    {{"{PLANTED}", nullptr, "planted", set_switch<&Options::mute>}},\n'
    planted_source = source.replace("kHostOptions[] = {\n", "kHostOptions[] = {\n" + row, 1)
    planted = [d for d in differences(table_options(planted_source), docs) if PLANTED in d]
    if len(planted) != len(docs):
        print(f"the check itself: a planted {PLANTED} was missed ({planted})")
        return 1
    if found:
        return 1
    print(f"{len(options)} options, described in {', '.join(docs)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
