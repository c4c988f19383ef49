#!/usr/bin/env python3
"""Plants single-line faults in engine sources, one at a time, and records
whether the test suite notices.

  plant.py sample --seed S --count N [--avoid LIST...] > LIST
      draws N (file, line, fault) entries at random over the candidate lines
      of engine/ui/*.cpp and engine/scene/*.cpp (a file's share follows its
      number of candidate lines), never a line named in an --avoid list.
  plant.py show LIST            prints each fault as a before/after pair
  plant.py apply FILE LINE FAULT   plants one fault (take it out: git checkout -- FILE)
  plant.py sample ... --only GLOB    draws only from files matching GLOB
      (repeatable; e.g. --only 'engine/ui/Font.cpp'), to hunt gaps in one area
  plant.py run LIST [--out RESULT] [--from K] [--unit-only [--filter F]]
      plants each fault in turn, rebuilds, runs the unit tests and, when they
      all pass, the end-to-end tests and the fuzz replay (each binary split
      over TH_JOBS processes); then restores the file.  Writes
      FILE LINE FAULT RESULT lines: caught, missed, or nocompile.  The file
      is written back as it was after each fault, whatever happened.
      --unit-only runs just the unit tests (optionally a gtest filter of
      them) and says "survived" instead of "missed": quick for hunting gaps,
      but a survivor may still be caught by the rest of the suite.

A fault is written as OP:INDEX, e.g. "rel:0" flips the first comparison of
the line, "del" drops the statement.  Run from the repository root.
"""
import argparse
import fnmatch
import glob
import os
import random
import re
import subprocess
import sys
import time

ROOTS = ["engine/ui/*.cpp", "engine/scene/*.cpp"]
BUILD = os.environ.get("TH_BUILD", "build/debug")
JOBS = os.environ.get("TH_JOBS", "2")

REL = {" < ": " >= ", " <= ": " > ", " > ": " <= ", " >= ": " < ", " == ": " != ", " != ": " == "}
EDGE = {" < ": " <= ", " <= ": " < ", " > ": " >= ", " >= ": " > "}
LOG = {" && ": " || ", " || ": " && "}
ARITH = {" + ": " - ", " - ": " + ", " * ": " / ", " / ": " * ", " += ": " -= ", " -= ": " += ",
         " *= ": " /= "}
NUM = re.compile(r"(?<![\w.])(\d+(?:\.\d*)?(?:e[-+]?\d+)?f?)(?![\w.])")
NOT = re.compile(r"!(?!=)")
BOOL = re.compile(r"\b(true|false)\b")
INC = re.compile(r"(\+\+|--)")
SWAP = re.compile(r"(?<!min)(?<!max)\(([\w.\->]+(?:\(\))?), ([\w.\->]+(?:\(\))?)\)")
# A declaration dropped does not compile; not worth drawing.
DECL = re.compile(r"^\s*(const\s+)?[\w:<>*&,]+\s+[*&]?\w+\s*(=|\{|;|\(|\[)")
GUARD = re.compile(r"^(\s*)if \((.*)\) (return|continue|break)\b(.*);\s*$")


def code_part(line):
    """The line without a trailing // comment and without string literals' insides."""
    s = re.sub(r'"(\\.|[^"\\])*"', lambda m: '"' + "_" * (len(m.group(0)) - 2) + '"', line)
    i = s.find("//")
    return s if i < 0 else s[:i]


def is_code(line):
    t = line.strip()
    if not t or t.startswith(("//", "#", "*", "/*")) or t in ("{", "}", "};", "});", "} else {", "public:", "private:"):
        return False
    if t.startswith(("namespace", "} //", "TH_REGISTER", "template <")):
        return False
    return True


def faults(line):
    """Every fault this line can take, as OP:INDEX strings."""
    if not is_code(line):
        return []
    c = code_part(line)
    out = []
    def spots(table, op):
        k = 0
        for key in table:
            for _ in re.finditer(re.escape(key), c):
                out.append(f"{op}:{k}")
                k += 1
    # the index counts occurrences in table order, see mutate()
    spots(REL, "rel")
    spots(EDGE, "edge")
    spots(LOG, "log")
    spots(ARITH, "arith")
    for k, m in enumerate(NUM.finditer(c)):
        out.append(f"num:{k}")
    for k, m in enumerate(NOT.finditer(c)):
        out.append(f"not:{k}")
    for k, m in enumerate(BOOL.finditer(c)):
        out.append(f"bool:{k}")
    for k, m in enumerate(INC.finditer(c)):
        out.append(f"inc:{k}")
    for k, m in enumerate(SWAP.finditer(c)):
        if m.group(1) != m.group(2):
            out.append(f"swap:{k}")
    g = GUARD.match(c)
    if g:
        out.append("unguard")  # drop the whole early exit
    elif c.rstrip().endswith(";") and not c.strip().startswith(("return", "case", "default")) \
            and c.count("(") == c.count(")") and not c.strip().startswith(("const ", "auto ", "static ")) \
            and not DECL.match(c) and c.strip() != "break;":
        out.append("del")
    elif re.match(r"^\s*if \(.*\) [^{]*;\s*$", c):
        out.append("uncond")  # do the guarded statement always
    return out


def occurrences(c, table):
    found = []
    for key in table:
        for m in re.finditer(re.escape(key), c):
            found.append((m.start(), key))
    return found  # table order, then position: matches faults()


def mutate(line, fault):
    c = code_part(line)
    op, _, idx = fault.partition(":")
    k = int(idx) if idx else 0
    if op in ("rel", "edge", "log", "arith"):
        table = {"rel": REL, "edge": EDGE, "log": LOG, "arith": ARITH}[op]
        pos, key = occurrences(c, table)[k]
        return line[:pos] + table[key] + line[pos + len(key):]
    if op == "num":
        m = list(NUM.finditer(c))[k]
        v = m.group(1)
        if "." in v or v.endswith("f") or "e" in v:
            f = float(v.rstrip("f"))
            nv = "1.0f" if f == 0 else f"{f * 2:g}f"
            if "." not in nv and "e" not in nv:
                nv = nv[:-1] + ".0f"
        else:
            n = int(v)
            nv = str(n + 1) if n != 1 else "0"
        return line[:m.start()] + nv + line[m.end():]
    if op == "not":
        m = list(NOT.finditer(c))[k]
        return line[:m.start()] + line[m.end():]
    if op == "bool":
        m = list(BOOL.finditer(c))[k]
        return line[:m.start()] + ("false" if m.group(1) == "true" else "true") + line[m.end():]
    if op == "inc":
        m = list(INC.finditer(c))[k]
        return line[:m.start()] + ("--" if m.group(1) == "++" else "++") + line[m.end():]
    if op == "swap":
        m = list(SWAP.finditer(c))[k]
        return line[:m.start()] + f"({m.group(2)}, {m.group(1)})" + line[m.end():]
    if op == "unguard" or op == "del":
        return re.match(r"^\s*", line).group(0) + "// planted: line dropped\n"
    if op == "uncond":
        m = re.match(r"^(\s*)if \((.*)\) ([^{]*;\s*)$", line)
        depth, i = 0, len(m.group(1)) + 3
        # find the parenthesis closing the condition
        for j in range(i, len(line)):
            if line[j] == "(":
                depth += 1
            elif line[j] == ")":
                depth -= 1
                if depth == 0:
                    return m.group(1) + line[j + 1:].lstrip()
    raise ValueError(f"cannot plant {fault} in: {line}")


def read_list(path):
    entries = []
    with open(path) as f:
        for raw in f:
            raw = raw.split("#", 1)[0].strip()
            if not raw:
                continue
            parts = raw.split()
            entries.append((parts[0], int(parts[1]), parts[2], parts[3] if len(parts) > 3 else ""))
    return entries


def cmd_sample(a):
    avoid = set()
    for p in a.avoid or []:
        for fn, ln, _, _ in read_list(p):
            avoid.add((fn, ln))
    cands = []
    for pattern in ROOTS:
        for fn in sorted(glob.glob(pattern)):
            if a.only and not any(fnmatch.fnmatch(fn, o) for o in a.only):
                continue
            with open(fn) as f:
                for i, line in enumerate(f, 1):
                    fl = faults(line)
                    if fl and (fn, i) not in avoid:
                        cands.append((fn, i, fl))
    rng = random.Random(a.seed)
    picked = rng.sample(cands, a.count)
    picked.sort(key=lambda e: (e[0], e[1]))
    print(f"# seed {a.seed}, {a.count} of {len(cands)} candidate lines")
    for fn, ln, fl in picked:
        print(f"{fn} {ln} {rng.choice(fl)}")


def plant(fn, ln, fault):
    with open(fn) as f:
        lines = f.readlines()
    before = lines[ln - 1]
    lines[ln - 1] = mutate(before, fault)
    with open(fn, "w") as f:
        f.writelines(lines)
    return before, lines[ln - 1]


def restore(fn, text):
    with open(fn, "w") as f:
        f.write(text)


def cmd_show(a):
    for fn, ln, fault, res in read_list(a.list):
        with open(fn) as f:
            line = f.readlines()[ln - 1]
        print(f"{fn}:{ln} {fault} {res}\n  - {line.strip()}\n  + {mutate(line, fault).strip()}")


def cmd_apply(a):
    before, after = plant(a.file, a.line, a.fault)
    print(f"- {before.strip()}\n+ {after.strip()}")


def sh(args, timeout, env=None):
    try:
        return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                              env=env).returncode
    except subprocess.TimeoutExpired:
        return -1


def listed(binary):
    """The binary's test names, Suite.Name, in their running order."""
    out = subprocess.run([binary, "--gtest_list_tests"], capture_output=True, text=True,
                         env=dict(os.environ, SDL_VIDEODRIVER="offscreen")).stdout
    names, suite = [], ""
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


def sharded(binary, timeout, fail_fast=True, only=None):
    """Runs a gtest binary split over JOBS processes; 0 when every part passes.
    A part past the timeout counts as a failure (the suite would hang). The
    split is by filter, not gtest's shard variables: a test that runs its own
    binary as a child would hand those on to it."""
    n = max(1, int(JOBS))
    names = listed(binary)
    if only:
        names = [t for t in names if any(fnmatch.fnmatch(t, f) for f in only.split(":"))]
    if not names:
        return 1
    parts = [names[i::n] for i in range(n)]
    procs = []
    for part in parts:
        if not part:
            continue
        args = [binary, "--gtest_brief=1", "--gtest_filter=" + ":".join(part)]
        if fail_fast:
            args.append("--gtest_fail_fast")
        procs.append(subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      env=dict(os.environ, SDL_VIDEODRIVER="offscreen")))
    deadline = time.time() + timeout
    failed = False
    for p in procs:
        try:
            if p.wait(timeout=max(1, deadline - time.time())) != 0:
                failed = True
        except subprocess.TimeoutExpired:
            failed = True
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
    return 1 if failed else 0


# Everything the rest of the suite needs: the game binary and back end the
# end-to-end tests drive, and the replay of the fuzz corpora.
SUITE_TARGETS = ["th_e2e", "th_fuzz_replay", "timberholm", "th_backend_server"]


def cmd_run(a):
    entries = read_list(a.list)
    out = open(a.out, "a") if a.out else sys.stdout
    for n, (fn, ln, fault, _) in enumerate(entries):
        if n < a.start:
            continue
        t0 = time.time()
        with open(fn) as f:
            original = f.read()
        plant(fn, ln, fault)
        try:
            if sh(["cmake", "--build", BUILD, "-j", JOBS, "--target", "th_tests"], 900) != 0:
                result = "nocompile"
            elif sharded(f"{BUILD}/tests/th_tests", 120, only=a.filter) != 0:
                result = "caught"  # a hang counts: the suite would time out
            elif a.unit_only:
                result = "survived"
            elif sh(["cmake", "--build", BUILD, "-j", JOBS, "--target"] + SUITE_TARGETS, 1800) != 0:
                result = "nocompile"
            elif sharded(f"{BUILD}/tests/th_e2e", 900, False) != 0 or \
                    sharded(f"{BUILD}/tests/th_fuzz_replay", 300, False) != 0:
                result = "caught"
            else:
                result = "missed"
        finally:
            restore(fn, original)
        print(f"{fn} {ln} {fault} {result}  # {time.time() - t0:.0f}s", file=out, flush=True)
    # leave the build matching the sources
    sh(["cmake", "--build", BUILD, "-j", JOBS], 1800)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("sample")
    s.add_argument("--seed", type=int, required=True)
    s.add_argument("--count", type=int, default=40)
    s.add_argument("--avoid", action="append")
    s.add_argument("--only", action="append")
    s.set_defaults(fn=cmd_sample)
    s = sub.add_parser("show")
    s.add_argument("list")
    s.set_defaults(fn=cmd_show)
    s = sub.add_parser("apply")
    s.add_argument("file")
    s.add_argument("line", type=int)
    s.add_argument("fault")
    s.set_defaults(fn=cmd_apply)
    s = sub.add_parser("run")
    s.add_argument("list")
    s.add_argument("--out")
    s.add_argument("--from", dest="start", type=int, default=0)
    s.add_argument("--unit-only", action="store_true")
    s.add_argument("--filter", help="gtest filter (':'-separated globs) for the unit run")
    s.set_defaults(fn=cmd_run)
    a = p.parse_args()
    a.fn(a)


if __name__ == "__main__":
    main()
