#!/usr/bin/env python3
"""The soak: a long autoplay with the kills a phone deals out.

Plays MINUTES game minutes of `timberholm --headless --autoplay-minutes`
on one data folder. The autoplay pauses and resumes every game minute (a
save point each time); every few game minutes this tool kills the process
with SIGKILL at a random moment and launches it again on the same folder,
until the minutes are played. After every process it checks that

  - the store opens: SQLite's integrity check passes, and the relaunched
    game logs no trouble with its stored preferences;
  - the world only moves forward from one save point to the next: no
    building is lost, and everything ever gathered (what the stock holds,
    plus what the sites and buildings were paid) never shrinks;

and at the end that the resident memory of the last minute is within 10 %
of the first minute's. Prints the figures; exits 1 when a check failed.

    python3 tools/soak/soak.py [--binary build/release/timberholm]
        [--minutes 30] [--kill-every 2 5] [--seed N] [--data-dir DIR]
"""
import argparse
import json
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MINUTE = re.compile(r"^autoplay: minute (\d+): paused(?: and resumed)?; (\d+) built, resident ([0-9.]+) MB")


def prices():
    """Price of each building type, in units of any resource."""
    out = {}
    folder = os.path.join(ROOT, "assets", "constructions")
    for name in os.listdir(folder):
        if name.endswith(".json"):
            with open(os.path.join(folder, name)) as f:
                out[name[:-5]] = [c["amount"] for c in json.load(f).get("costs", [])]
    return out


def read_store(data_dir):
    """The stored world, read-only: stock, buildings, sites; raises on a damaged store."""
    db = os.path.join(data_dir, "prefs.db")
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        ok = con.execute("PRAGMA integrity_check").fetchone()[0]
        if ok != "ok":
            raise RuntimeError("integrity check: " + ok)
        rows = dict(con.execute("SELECT key, svalue FROM prefs WHERE svalue IS NOT NULL"))
    finally:
        con.close()

    def array(key):
        text = rows.get(key) or "[]"
        return json.loads(text)

    return {
        "stock": {r["name"]: r["amount"] for r in array("RESOURCES1")},
        "buildings": sorted((b["name"], round(b["position"]["x"], 3), round(b["position"]["z"], 3))
                            for b in array("CONSTRUCTIONS1")),
        "sites": [(s["name"], s["costs"]) for s in array("CONSTRUCTION_SITES1")],
    }


def gathered(world, price):
    """Everything the player ever gathered, as the store tells it."""
    total = sum(world["stock"].values())
    for name, _x, _z in world["buildings"]:
        total += sum(price.get(name, []))
    for name, left in world["sites"]:
        total += sum(price.get(name, [])) - sum(left)
    return total


def run_once(binary, data_dir, minutes, kill_after, log):
    """One process; kill_after = (minute lines to wait for, extra seconds) or None."""
    proc = subprocess.Popen([binary, "--headless", "--data-dir", data_dir, "--autoplay-minutes", str(minutes)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    marks, errors = [], []
    killed = threading.Event()

    def kill_later():
        time.sleep(kill_after[1])
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGKILL)
            killed.set()

    for line in proc.stderr:
        line = line.rstrip("\n")
        m = MINUTE.match(line)
        if m:
            marks.append((int(m.group(1)), int(m.group(2)), float(m.group(3)), time.monotonic()))
            log(line)
            if kill_after and len(marks) == kill_after[0]:
                threading.Thread(target=kill_later, daemon=True).start()
        elif line.startswith("[error]") and ("Stored preferences" in line or "kept aside" in line):
            errors.append(line)
    out = proc.stdout.read()
    proc.wait()
    return proc.returncode, killed.is_set(), marks, errors, out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    default = os.path.join(ROOT, "build", "release", "timberholm")
    if not os.path.exists(default):
        default = os.path.join(ROOT, "build", "debug", "timberholm")
    ap.add_argument("--binary", default=default)
    ap.add_argument("--minutes", type=int, default=30)
    ap.add_argument("--kill-every", type=int, nargs=2, default=[2, 5], metavar=("MIN", "MAX"),
                    help="game minutes between two kills, drawn in this range (default 2 5)")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--data-dir", default=None)
    args = ap.parse_args()

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 30)
    rng = random.Random(seed)
    data_dir = args.data_dir or tempfile.mkdtemp(prefix="timberholm-soak-")
    price = prices()
    failures = []
    log = lambda s: print("soak: " + s, flush=True)
    log("seed %d, %d game minutes, data folder %s, %s" % (seed, args.minutes, data_dir, args.binary))

    played, launches, kills = 0, 0, 0
    first_rss, last_rss, wall_per_minute = None, None, None
    previous = None
    started = time.monotonic()
    while played < args.minutes:
        remaining = args.minutes - played
        wait = rng.randint(args.kill_every[0], args.kill_every[1])
        kill_after = None
        if wait < remaining:
            # After `wait` save points, somewhere inside the next game minute.
            kill_after = (wait, rng.uniform(0, wall_per_minute or 0.2))
        code, killed, marks, errors, out = run_once(args.binary, data_dir, remaining, kill_after, log)
        launches += 1
        if errors:
            failures.append("launch %d: %s" % (launches, errors[0]))
        if killed:
            kills += 1
            # What was played after the last save point is lost, by design.
            played += len(marks)
            log("killed after %d game minutes of this launch" % len(marks))
        elif code != 0:
            failures.append("launch %d exited %d: %s" % (launches, code, out.strip().splitlines()[:1]))
            break
        else:
            played += remaining
            log(out.strip().replace("\n", "\n      "))
        if marks:
            if first_rss is None:
                first_rss = marks[0][2]
            last_rss = marks[-1][2]
            if len(marks) > 1:
                wall_per_minute = (marks[-1][3] - marks[0][3]) / (len(marks) - 1)
        try:
            world = read_store(data_dir)
        except Exception as e:  # noqa: BLE001 - any failure to read is the finding
            failures.append("launch %d: the store does not open: %s" % (launches, e))
            break
        # What stood at the last save point of this launch is in the store.
        before = len(previous["buildings"]) if previous else 0
        if killed and marks and len(world["buildings"]) < before + marks[-1][1]:
            failures.append("launch %d: %d buildings stored, but %d stood at its last save point"
                            % (launches, len(world["buildings"]), before + marks[-1][1]))
        if previous is not None:
            lost = [b for b in previous["buildings"] if b not in world["buildings"]]
            if lost:
                failures.append("launch %d: buildings lost since the last save point: %s" % (launches, lost))
            if gathered(world, price) < gathered(previous, price):
                failures.append("launch %d: the world went back: %d units gathered, %d before"
                                % (launches, gathered(world, price), gathered(previous, price)))
        previous = world

    wall = time.monotonic() - started
    log("%d launches, %d kills, %d game minutes in %.1f s wall clock (%.0fx real time)"
        % (launches, kills, played, wall, played * 60.0 / wall if wall else 0))
    if previous:
        log("world at the end: %d buildings, %d sites, %d units gathered"
            % (len(previous["buildings"]), len(previous["sites"]), gathered(previous, price)))
    if first_rss and last_rss:
        growth = (last_rss - first_rss) / first_rss * 100.0
        log("resident memory: %.1f MB in the first minute, %.1f MB at the end (%+.1f %%)"
            % (first_rss, last_rss, growth))
        if abs(growth) > 10.0:
            failures.append("resident memory moved by %+.1f %% (limit 10 %%)" % growth)
    for f in failures:
        log("FAILED: " + f)
    log("ok" if not failures else "%d checks failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
