#!/usr/bin/env python3
"""Checks that every file under src/ includes only what lies below it, and fails on an arrow
that runs the wrong way.

The layers, from the bottom up (docs/architecture.md draws them):
  platform   the seam (the Host interface, the core every layer may use) and the services
             the chapters call (graphics kernel, runtime, sound kit)
  data       the globals the program's parts share
  input, sound, calculator, shell, lessons
             the program: the line editor, melody and spoken words, the calculator, the
             shell (start-up, menu, shared helpers) and the chapters
  hosts      the window, the page, the headless host and the entry; nothing includes them

Besides the includes of the table below:
  - only src/hosts includes SDL or emscripten headers;
  - the seam (platform/seam/host.h, and the Host, host(), has_host() and set_host() it names) is
    seen only by the services and the hosts: the program above them never reaches a host;
  - only src/hosts defines main(): the entry that picks a host is a host's.

  layering_check.py [ROOT]   (ROOT: the checkout; by default the one this file is in)
Prints each arrow that runs the wrong way and exits 1 when there is one.
"""
import os
import re
import sys

# What each folder of src/ may include besides itself. The shell's menu calls the chapters
# (shell -> lessons) while the chapters and the calculator use the shell's shared helpers
# (lessons, calculator -> shell): the program's rooms lean on each other, never on a host.
ALLOWED = {
    "platform": set(),
    "data": {"platform"},
    "input": {"platform", "data"},
    "sound": {"platform", "data"},
    "calculator": {"platform", "data", "input", "shell"},
    "common": {"platform", "data", "input", "calculator", "sound", "shell"},
    "shell": {"platform", "data", "input", "calculator", "sound", "lessons"},
    "lessons": {"platform", "data", "input", "calculator", "sound", "shell"},
    "hosts": {"platform", "data", "input", "calculator", "sound", "shell", "lessons"},
}
SEAM_LAYERS = {"platform", "hosts"}
SYSTEM_ONLY_IN_HOSTS = re.compile(r"^(SDL[^/]*\.h|SDL2/.*|emscripten\.h|emscripten/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The seam's names, as code outside it would use them (comments are left out first).
SEAM_NAMES = re.compile(r"\b(?:host|has_host|set_host)\s*\(|\bHost\b")
MAIN = re.compile(r"^\s*int\s+main\s*\(", re.M)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)  # nor what strings say


def check(files):
    """files: {path under src/: text}. Returns the list of arrows that run the wrong way."""
    problems = []
    for path in sorted(files):
        layer = path.split("/", 1)[0] if "/" in path else ""
        if layer not in ALLOWED:
            problems.append(f"src/{path}: a folder the layering does not know (add it to "
                            "tools/layering_check.py and docs/architecture.md)")
            continue
        text = files[path]
        for n, line in enumerate(text.split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"src/{path}:{n}"
            if kind == "<":
                if SYSTEM_ONLY_IN_HOSTS.match(name) and layer != "hosts":
                    problems.append(f"{where}: {layer} includes <{name}>: only src/hosts sees "
                                    "SDL and the browser")
                continue
            target = name.split("/", 1)[0] if "/" in name else layer
            if target not in ALLOWED:
                continue  # a header beside the sources that is not one of ours (none today)
            if target != layer and target not in ALLOWED[layer]:
                allowed = ", ".join(sorted(ALLOWED[layer])) or "nothing but itself"
                problems.append(f'{where}: {layer} includes "{name}": {layer} may include '
                                f"{allowed}")
            elif name == "platform/seam/host.h" and layer not in SEAM_LAYERS:
                problems.append(f'{where}: {layer} includes "{name}": only the services and '
                                "the hosts see the Host interface")
        if layer not in SEAM_LAYERS:
            code = strip_comments(text)
            for m in SEAM_NAMES.finditer(code):
                n = code.count("\n", 0, m.start()) + 1
                name = m.group(0).rstrip("( \t")
                problems.append(f"src/{path}:{n}: {layer} names the host ({name}): go "
                                "through the services")
        if layer != "hosts" and MAIN.search(strip_comments(text)):
            problems.append(f"src/{path}: {layer} defines main(): the entry is the hosts'")
    return problems


def self_check():
    """The checker itself: a small tree with one arrow of each kind the wrong way."""
    bad = {
        "platform/graph.cpp": '#include "platform/graph.h"\n#include "shell/shell.h"\n',
        "platform/host_sdl.cpp": "#include <SDL.h>\n",
        "sound/umusic.cpp": "void f() {\n  platform::host().lock_audio();\n}\n",
        "sound/voice.cpp": '#include "shell/shell.h"\n',
        "shell/main.cpp": '#include "hosts/run.h"\nint main(int argc, char** argv) {}\n',
        "lessons/mean.cpp": '#include "platform/seam/host.h"\n// a host() in a comment is no use\n',
        "data/globals.cpp": '#include "sound/sound.h"\n',
        "extra/x.cpp": "",
    }
    want = ["src/platform/graph.cpp:2", "src/platform/host_sdl.cpp:1", "src/sound/umusic.cpp:2",
            "src/sound/voice.cpp:1", "src/shell/main.cpp:1", "src/shell/main.cpp: shell defines",
            "src/lessons/mean.cpp:1", "src/data/globals.cpp:1", "src/extra/x.cpp"]
    got = check(bad)
    missed = [w for w in want if not any(p.startswith(w) for p in got)]
    if missed or len(got) != len(want):
        print("layering: the checker itself is wrong; it reported:", *got, sep="\n  ")
        return False
    good = {"platform/core.cpp": '#include "platform/seam/host.h"\n',
            "lessons/mean.cpp": '#include "shell/shell.h"\nint x = 0;  // no host() here\n',
            "hosts/main.cpp": '#include "shell/shell.h"\n#include <SDL.h>\nint main() {}\n'}
    if check(good):
        print("layering: the checker itself is wrong on a good tree:", *check(good), sep="\n  ")
        return False
    return True


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    src = os.path.join(root, "src")
    files = {}
    for d, _, names in os.walk(src):
        for f in names:
            if f.endswith((".h", ".cpp")):
                p = os.path.join(d, f)
                files[os.path.relpath(p, src).replace(os.sep, "/")] = open(
                    p, encoding="utf-8").read()
    if not self_check():
        return 1
    problems = check(files)
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} arrows run the wrong way ({len(files)} files)")
        return 1
    print(f"layering: every arrow of {len(files)} files runs downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
