"""Numbers written and read the same in the browser as on the desktop: the
float text check (tools/floatcheck) built for the desktop and for wasm (by
./dev web, run here by node) writes the shortest text of the same floats and
doubles, reads each back, and prints the count, a hash of every text and how
many did not read back; the two lines must be the same.

The web build uses the fallback (its C++ library has no floating-point
to_chars/from_chars), the desktop the library's own: a save written by one
reads the same in the other.
"""

import os
import shutil
import subprocess
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB = os.path.join(ROOT, "build", "web", "tools", "th_float_check.js")
DESKTOP = next((p for p in (os.path.join(ROOT, "build", b, "tools", "floatcheck", "th_float_check")
                            for b in ("debug", "release")) if os.path.isfile(p)), None)
NODE = shutil.which("node")
# Random bit patterns on top of every power of two and its neighbours; the
# wasm fallback takes about a second per 10,000 of them.
RANDOMS = "20000"


@unittest.skipUnless(os.path.isfile(WEB) and NODE, "no web build of the float check (make it with ./dev web)")
@unittest.skipUnless(DESKTOP, "no desktop build of the float check (make it with ./dev build)")
class FloatTextTest(unittest.TestCase):
    def test_the_web_build_writes_and_reads_numbers_as_the_desktop_does(self):
        desktop = subprocess.run([DESKTOP, RANDOMS], capture_output=True, text=True, timeout=60)
        web = subprocess.run([NODE, WEB, RANDOMS], capture_output=True, text=True, timeout=300)
        self.assertEqual(desktop.returncode, 0, desktop.stdout + desktop.stderr)
        self.assertEqual(web.returncode, 0, web.stdout + web.stderr)
        self.assertRegex(desktop.stdout, r"^float text: \d+ texts, hash [0-9a-f]{16}, 0 not read back")
        self.assertEqual(web.stdout, desktop.stdout)


if __name__ == "__main__":
    unittest.main()
