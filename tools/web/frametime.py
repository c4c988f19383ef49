#!/usr/bin/env python3
"""The frame time of play in headless Chromium: the web build's page at the
phone's size, Play tapped, the character walked in a wide circle with the
joystick for SECONDS (default 8), and the page's own count of its frames
(window.thFrames) read over that walk. Prints one line:

  web play frame: X ms between frames (Y fps), game step Z ms (max M ms), N frames

The time between frames includes the browser's drawing (SwiftShader on a
machine without a GPU); the step is the game's own update and draw
submission. The desktop's figure of the same walk is bench_play's "drawn"
play frame (./dev bench bench_play).

  usage: frametime.py [SECONDS]     (run from the repository root, after ./dev web)
"""
import json
import math
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

THUMB = (624, 1100)
PUSH = 250


def main(seconds):
    web = os.path.join(ROOT, "build", "web")
    if not os.path.isfile(os.path.join(web, "timberholm.html")):
        sys.exit("frametime: no web build in %s (make it with ./dev web)" % web)
    with cdp.Server(web) as site, cdp.Browser(timeout=60) as b:
        b.open(site.url("timberholm.html"), timeout=180)
        b.wait_for("window.thReady === true", timeout=180, every=0.25)
        b.tap_widget("MenuHome/bPlay", timeout=20)
        time.sleep(1.0)
        thumb = b.from_reference(*THUMB)
        b.down(9, *thumb)
        b.eval("window.thFrames(true)")
        started = time.monotonic()
        while time.monotonic() - started < seconds:
            a = (time.monotonic() - started) * 0.8
            b.move({9: b.from_reference(THUMB[0] + math.cos(a) * PUSH, THUMB[1] + math.sin(a) * PUSH)})
            time.sleep(0.05)
        f = json.loads(b.eval("window.thFrames(true)"))
        b.up(9)
    print("web play frame: %.2f ms between frames (%.1f fps), game step %.2f ms (max %.2f ms), %d frames"
          % (f["intervalMs"], 1000.0 / f["intervalMs"] if f["intervalMs"] else 0, f["stepMs"], f["stepMaxMs"],
             f["frames"]))


if __name__ == "__main__":
    main(float(sys.argv[1]) if len(sys.argv) > 1 else 8.0)
