#!/usr/bin/env python3
"""Checks that every file under src/ includes only what lies below it, and fails on an arrow
that runs the wrong way.

The layers, from the bottom up, are the lines of src/layers.txt (the build makes one library
of each, linked only with the ones below it; docs/architecture.md draws them). A file belongs
to the layer whose folder holds it (platform/seam, ..., hosts) and may include its own layer's
headers and those of the layers below, never one above. Besides:
  - only src/hosts includes SDL or emscripten headers;
  - the seam's Host interface (platform/seam/host.h, and the Host, host(), has_host() and
    set_host() it names) is seen only by the platform and the hosts: the program above them
    never reaches a host;
  - only src/hosts defines main(): the entry that picks a host is a host's.

  layering_check.py [ROOT]   (ROOT: the checkout; by default the one this file is in)
Prints each arrow that runs the wrong way and exits 1 when there is one.
"""
import os
import re
import sys


def read_layers(path):
    """The folders of src/layers.txt, bottom first."""
    layers = []
    for line in open(path, encoding="utf-8"):
        if line.strip() and not line.startswith("#"):
            layers.append(line.split()[0])
    return layers


SYSTEM_ONLY_IN_HOSTS = re.compile(r"^(SDL[^/]*\.h|SDL2/.*|X11/.*|emscripten\.h|emscripten/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The seam's names, as code outside it would use them (comments are left out first).
SEAM_NAMES = re.compile(r"\b(?:host|has_host|set_host)\s*\(|\bHost\b")
MAIN = re.compile(r"^\s*int\s+main\s*\(", re.M)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)  # nor what strings say


def layer_of(path, layers):
    """The layer of a path under src/ (or of an include's name): the longest folder that
    holds it; "" for none."""
    best = ""
    for layer in layers:
        if path.startswith(layer + "/") and len(layer) > len(best):
            best = layer
    return best


def seam_sees(layer):
    return layer.startswith("platform/") or layer == "hosts"


def check(files, layers):
    """files: {path under src/: text}; layers: bottom first. Returns the list of arrows
    that run the wrong way."""
    rank = {layer: i for i, layer in enumerate(layers)}
    problems = []
    for path in sorted(files):
        layer = layer_of(path, layers)
        if not layer:
            problems.append(f"src/{path}: a folder the layering does not know (add it to "
                            "src/layers.txt and docs/architecture.md)")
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
            target = layer_of(name, layers) if "/" in name else layer
            if not target:
                continue  # a header beside the sources that is not one of ours (none today)
            if rank[target] > rank[layer]:
                problems.append(f'{where}: {layer} includes "{name}": {target} lies above '
                                f"{layer}")
            elif name == "platform/seam/host.h" and not seam_sees(layer):
                problems.append(f'{where}: {layer} includes "{name}": only the platform and '
                                "the hosts see the Host interface")
        if not seam_sees(layer):
            code = strip_comments(text)
            for m in SEAM_NAMES.finditer(code):
                n = code.count("\n", 0, m.start()) + 1
                name = m.group(0).rstrip("( \t")
                problems.append(f"src/{path}:{n}: {layer} names the host ({name}): go "
                                "through the platform's services")
        if layer != "hosts" and MAIN.search(strip_comments(text)):
            problems.append(f"src/{path}: {layer} defines main(): the entry is the hosts'")
    return problems


def self_check():
    """The checker itself: a small tree with one arrow of each kind the wrong way."""
    layers = ["platform/seam", "platform/graphics", "data", "sound", "common", "lessons",
              "shell", "hosts"]
    bad = {
        "platform/graphics/graph.cpp": '#include "platform/graphics/graph.h"\n'
                                       '#include "shell/shell.h"\n',
        "platform/seam/core.cpp": '#include "platform/graphics/graph.h"\n',
        "platform/graphics/host_sdl.cpp": "#include <SDL.h>\n",
        "sound/umusic.cpp": "void f() {\n  platform::host().lock_audio();\n}\n",
        "sound/voice.cpp": '#include "common/common.h"\n',
        "common/helpers.cpp": '#include "shell/shell.h"\n',
        "shell/main.cpp": '#include "hosts/run.h"\nint main(int argc, char** argv) {}\n',
        "lessons/mean.cpp": '#include "platform/seam/host.h"\n// a host() in a comment is no use\n',
        "data/globals.cpp": '#include "sound/sound.h"\n',
        "platform/x.cpp": "",
        "extra/x.cpp": "",
    }
    want = ["src/platform/graphics/graph.cpp:2", "src/platform/seam/core.cpp:1",
            "src/platform/graphics/host_sdl.cpp:1", "src/sound/umusic.cpp:2",
            "src/sound/voice.cpp:1", "src/common/helpers.cpp:1", "src/shell/main.cpp:1",
            "src/shell/main.cpp: shell defines", "src/lessons/mean.cpp:1",
            "src/data/globals.cpp:1", "src/platform/x.cpp", "src/extra/x.cpp"]
    got = check(bad, layers)
    missed = [w for w in want if not any(p.startswith(w) for p in got)]
    if missed or len(got) != len(want):
        print("layering: the checker itself is wrong; it reported:", *got, sep="\n  ")
        return False
    good = {"platform/seam/core.cpp": '#include "platform/seam/host.h"\n',
            "platform/graphics/graph.cpp": '#include "platform/seam/core.h"\n',
            "lessons/mean.cpp": '#include "common/common.h"\nint x = 0;  // no host() here\n',
            "shell/pgm.cpp": '#include "lessons/lessons.h"\n#include "common/common.h"\n',
            "hosts/main.cpp": '#include "shell/shell.h"\n#include <SDL.h>\nint main() {}\n'}
    if check(good, layers):
        print("layering: the checker itself is wrong on a good tree:", *check(good, layers),
              sep="\n  ")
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
    layers = read_layers(os.path.join(src, "layers.txt"))
    problems = check(files, layers)
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} arrows run the wrong way ({len(files)} files)")
        return 1
    print(f"layering: every arrow of {len(files)} files runs downwards through "
          f"{len(layers)} layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
