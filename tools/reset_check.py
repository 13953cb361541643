#!/usr/bin/env python3
"""Checks that the unit tests' reset_program_state() resets all of the program's state.

The program's state is what the headers of its layers above the platform (src/data, input,
sound, common, calculator, lessons, shell) declare: each variable declared `extern` and not
const, and each accessor of a `State` struct (`State& state();`, `MusicState&
music_state();`). reset_program_state() in tests/unit/headless_fixture.h must assign each
variable (`NAME = ...`) and each accessor's State (`namespace::state() = ...`). To show that
it would notice, it also reads a planted header with one State and one variable of each kind.
Prints what is not reset and exits 1 when anything is not.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURE = os.path.join("tests", "unit", "headless_fixture.h")
NOT_PROGRAM = ("platform", "hosts")  # services and hosts keep their state in their .cpp

PLANTED = """namespace lessons::planted {
struct State {
  int x = 0;
};
State& state();
extern int PLANTED_COUNT, PLANTED_TOTAL;
}  // namespace lessons::planted
"""


def declarations(text):
    """The qualified accessors and variables a header declares."""
    accessors, variables = [], []
    spaces = []
    for line in text.splitlines():
        if m := re.match(r"namespace ([\w:]+) \{", line):
            spaces.append(m.group(1))
        elif re.match(r"\}  // namespace", line) and spaces:
            spaces.pop()
        prefix = "".join(s + "::" for s in spaces)
        if m := re.match(r"\s*\w*State& (\w+)\(\);", line):
            accessors.append(prefix + m.group(1))
        elif m := re.match(r"\s*extern (?!const\b)[\w:<>]+ ([^;]+);", line):
            variables += [prefix + n.strip() for n in m.group(1).split(",")]
    return accessors, variables


def reset_body():
    text = open(os.path.join(ROOT, FIXTURE), encoding="utf-8").read()
    m = re.search(r"inline void reset_program_state\(\) \{\n(.*?)\n\}", text, re.S)
    if not m:
        sys.exit(f"reset_check: no reset_program_state() in {FIXTURE}")
    return m.group(1)


def not_reset(headers, body):
    missing = []
    for text in headers:
        accessors, variables = declarations(text)
        for a in accessors:
            if not re.search(r"(?<![\w:])" + re.escape(a) + r"\(\) = ", body):
                missing.append(f"the State of {a}()")
        for v in variables:
            if not re.search(r"(?<![\w:])" + re.escape(v) + r" = ", body):
                missing.append(f"the variable {v}")
    return missing


def main():
    headers = []
    src = os.path.join(ROOT, "src")
    for d, _, files in os.walk(src):
        if os.path.relpath(d, src).split(os.sep)[0] in NOT_PROGRAM:
            continue
        for f in sorted(files):
            if f.endswith(".h"):
                headers.append(open(os.path.join(d, f), encoding="utf-8").read())
    body = reset_body()
    missing = not_reset(headers, body)
    for m in missing:
        print(f"{FIXTURE}: reset_program_state() does not reset {m}")
    planted = not_reset([PLANTED], body)
    if len(planted) != 3:
        print(f"the check itself: of a planted State and two variables it found {planted}")
        return 1
    if missing:
        return 1
    print(f"reset_program_state() resets every State and variable of {len(headers)} headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
