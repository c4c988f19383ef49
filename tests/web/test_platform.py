"""The browser's side of the game's services: sound waiting for the first
touch, the network coming and going, and the publisher's back end reached
from the page (cross-origin, as a real page's calls are).

Skipped, saying why, while there is no web build (and the back end's test
while there is no desktop build of tools/backend).
"""

import json
import os
import re
import subprocess
import time
import unittest
import urllib.request

import cdp
from test_game import ABSENT, PAGE, ROOT, GamePage, active

# The desktop build's back end (./dev build makes it); TH_BACKEND names another.
BACKEND = os.environ.get("TH_BACKEND") or next(
    (p for p in (os.path.join(ROOT, "build", b, "tools", "backend", "th_backend") for b in ("debug", "release"))
     if os.path.isfile(p)), None)


@unittest.skipUnless(PAGE, ABSENT)
class SoundTest(GamePage):
    # A phone's policy: no sound before the player has touched the page.
    flags = ("--autoplay-policy=document-user-activation-required",)

    def test_sound_starts_at_the_first_touch(self):
        states = self.b.eval("window.thAudio()")
        self.assertTrue(states, "the game made no audio context")
        self.assertEqual(set(states), {"suspended"}, "held until a gesture")
        # The finger lifting from the play button is the gesture.
        self.play()
        self.b.until(lambda: set(self.b.eval("window.thAudio()")) == {"running"}, timeout=10,
                     what="the audio runs after the first touch (%s)" % self.b.eval("window.thAudio()"))


@unittest.skipUnless(PAGE, ABSENT)
class NetworkTest(GamePage):
    NOTICE = "QLManager/NoInternetManager/NoInternet"

    def test_the_no_internet_notice_follows_the_network(self):
        self.assertFalse(active(self.b.dump(self.NOTICE)), "online at the start")
        self.b.offline(True)
        self.b.until(lambda: active(self.b.dump(self.NOTICE)), timeout=10, what="the notice shows offline")
        self.b.offline(False)
        self.b.until(lambda: not active(self.b.dump(self.NOTICE)), timeout=10, what="the notice goes online")


@unittest.skipUnless(PAGE, ABSENT)
@unittest.skipUnless(BACKEND, "no desktop build of the back end (make it with ./dev build)")
class BackendTest(GamePage):
    def setUp(self):
        # The local back end on a free port of its own; the page, on another
        # port, calls it cross-origin.
        self.server = subprocess.Popen([BACKEND, "--port", "0", "--quiet"], stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.stop_server)
        banner = self.server.stdout.readline()
        found = re.search(r"--backend (http://127\.0\.0\.1:(\d+)/v)", banner)
        self.assertTrue(found, "the back end's banner: %r" % banner)
        self.base, self.port = found.group(1), int(found.group(2))
        self.query = "?backend=" + urllib.request.quote(self.base, safe="")
        super().setUp()

    def stop_server(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def sessions(self):
        with urllib.request.urlopen("http://127.0.0.1:%d/sessions" % self.port, timeout=5) as r:
            return json.load(r)

    def test_a_pause_posts_the_session_to_the_back_end(self):
        self.play()
        # A second and more of game time: real time, and frames enough for
        # it at the longest step a frame takes (a quarter second).
        time.sleep(1.0)
        self.frames(8)
        self.b.hide()
        posted = self.b.until(self.sessions, timeout=20, what="the paused session reaches the back end")
        self.b.show()
        self.assertEqual(len(posted), 1, posted)
        s = posted[0]["session"]
        self.assertTrue(s["is_first"])
        self.assertEqual(s["nb_start"], 1)
        self.assertEqual([g["status"] for g in s["games"]], ["START"])
        self.assertGreater(s["playtime"], 1000, "a second and more of play in game milliseconds")


if __name__ == "__main__":
    unittest.main()
