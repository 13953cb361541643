#!/usr/bin/python3
"""Lists the names that the program declares in a namespace where they hide another.

g++ -Wshadow warns when a local name hides another, but not when a variable or function
declared in a namespace hides one of the global namespace (a chapter's own K1 beside the
shared K1). This reads every source file under src/ with libclang (Debian's
python3-clang-14), gathers the variables and functions declared at namespace scope (an
anonymous namespace included) and reports every name declared both in a namespace and in
one that encloses it (the global namespace encloses all). The same name in two sibling
namespaces (lessons::mean::state and lessons::division::state) hides nothing. The one
name kept on purpose is the line editor's own UKLTV::STRALL beside the shared STRALL.

    tools/hidden_names.py [build/compile_commands.json]

Exits 1 when it finds one, 0 when there is none, 77 when libclang is missing.
"""
import collections
import json
import os
import sys

sys.path.append("/usr/lib/python3/dist-packages")  # Debian's bindings, for any python3
try:
    import clang.cindex as ci
except ImportError:
    print("hidden_names: libclang's Python bindings are missing (python3-clang-14)")
    sys.exit(77)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src") + os.sep
ALLOWED = {("STRALL", "UKLTV")}


def find_libclang():
    for v in ("14", "15", "16", "13"):
        p = f"/usr/lib/llvm-{v}/lib/libclang.so.1"
        if os.path.exists(p):
            return p
    return None


def scope_of(cursor):
    parts = []
    c = cursor.semantic_parent
    while c is not None and c.kind != ci.CursorKind.TRANSLATION_UNIT:
        if c.kind == ci.CursorKind.NAMESPACE:
            parts.append(c.spelling or "(anonymous)")
        else:
            return None  # a member or a local: not at namespace scope
        c = c.semantic_parent
    return "::".join(reversed(parts))


def main():
    db_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "compile_commands.json")
    lib = find_libclang()
    if lib:
        ci.Config.set_library_file(lib)
    index = ci.Index.create()
    commands = json.load(open(db_path))
    scopes = collections.defaultdict(set)  # name -> {(scope, file:line)}
    kinds = (ci.CursorKind.VAR_DECL, ci.CursorKind.FUNCTION_DECL)
    for cmd in commands:
        path = os.path.abspath(os.path.join(cmd["directory"], cmd["file"]))
        if not path.startswith(SRC):
            continue
        args = cmd.get("arguments") or cmd["command"].split()
        args = [a for a in args[1:] if a not in ("-c", "-o", path) and not a.endswith(".o")]
        args = [a for a in args if not a.startswith("-fsanitize")]
        tu = index.parse(path, args=args, options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
        pending = list(tu.cursor.get_children())
        while pending:
            c = pending.pop()
            if c.location.file is None:
                continue
            f = os.path.abspath(c.location.file.name)
            if not f.startswith(SRC):
                continue
            try:
                kind = c.kind
            except ValueError:  # a kind these bindings do not know: not one of ours
                continue
            if kind == ci.CursorKind.NAMESPACE:
                pending.extend(c.get_children())
                continue
            if kind not in kinds:
                continue
            scope = scope_of(c)
            if scope is None:
                continue
            where = f"{os.path.relpath(f, ROOT)}:{c.location.line}"
            scopes[c.spelling].add((scope, where))
    found = 0
    for name in sorted(scopes):
        distinct = sorted({s for s, _ in scopes[name]})
        for outer in distinct:
            for inner in distinct:
                if inner == outer or (name, inner) in ALLOWED:
                    continue
                if outer == "" or inner.startswith(outer + "::"):
                    found += 1
                    where = lambda sc: ", ".join(w for s2, w in sorted(scopes[name]) if s2 == sc)
                    print(f"{inner}::{name} ({where(inner)}) hides {outer or ''}::{name} "
                          f"({where(outer)})")
    print(f"{found} hidden names")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
