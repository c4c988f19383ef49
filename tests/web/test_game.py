"""The game in a phone's browser: headless Chromium loads the web build
(build/web/, made by `./dev web`), and a player's fingers play it through
the page contract (see cdp.py and README.md).

Every test is skipped, saying why, while there is no web build.

TH_WEB_DIR names another build folder; TH_WEB_PAGE the page in it (default:
the first of index.html and timberholm.html found there); TH_WEB_SHOTS where
the screenshots go (default build/web-test/ beside the build).
"""

import json
import math
import os
import time
import unittest

import cdp

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB_DIR = os.environ.get("TH_WEB_DIR") or os.path.join(ROOT, "build", "web")
SHOTS = os.environ.get("TH_WEB_SHOTS") or os.path.join(ROOT, "build", "web-test")
# Compiling the wasm and drawing the first frame with SwiftShader on a small
# machine that builds something else meanwhile.
READY_SECONDS = 180


def find_page():
    names = [os.environ["TH_WEB_PAGE"]] if os.environ.get("TH_WEB_PAGE") else ["index.html", "timberholm.html"]
    for name in names:
        if os.path.isfile(os.path.join(WEB_DIR, name)):
            return name
    return None


PAGE = find_page()
ABSENT = "no web build of the game in %s (make it with ./dev web)" % WEB_DIR

# Where a thumb starts the floating joystick, in reference pixels from the
# bottom left (open ground below the character), and how far it pushes.
THUMB = (624, 1100)
PUSH = 250


def active(o):
    return bool(o and o.get("active"))


def fields(o, kind):
    for c in o.get("components", []):
        if c.get("type") == kind:
            return c.get("fields", {})
    return {}


def stock(prefs):
    """The stored stock by resource name."""
    if "RESOURCES1" not in prefs:
        return {}
    return {r["name"]: r["amount"] for r in json.loads(prefs["RESOURCES1"])}


class GamePage(unittest.TestCase):
    """A fresh browser on the game's page for each test, up to the first
    frame of the home screen, and the player's moves."""

    # Chromium flags of the tests' phone (see cdp.Browser); the page's query.
    flags = ()
    query = ""

    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.site = cdp.Server(WEB_DIR).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.site.__exit__(None, None, None)

    def setUp(self):
        # A fresh browser for each test: a first visit, nothing stored.
        log = os.path.join(SHOTS, self._testMethodName + ".chromium.log")
        self.b = cdp.Browser(timeout=60, log=log, flags=self.flags)
        self.addCleanup(self.b.close)
        self.addCleanup(self.keep_console)
        started = time.monotonic()
        self.b.open(self.site.url(PAGE) + self.query, timeout=READY_SECONDS)
        self.b.wait_for("window.thReady === true", timeout=READY_SECONDS, every=0.25)
        self.ready_seconds = time.monotonic() - started

    def keep_console(self):
        with open(os.path.join(SHOTS, self._testMethodName + ".console.txt"), "w") as f:
            f.write("\n".join(self.b.console) + "\n")

    # -- the player's moves -------------------------------------------------

    def frames(self, n, timeout=60):
        """Waits until the page has run n more frames: what the game does
        follows its frames, which a loaded machine's software renderer makes
        few a second, so the tests count frames, not seconds."""
        count = lambda: json.loads(self.b.eval("window.thFrames(false)"))["frames"]
        target = count() + n
        self.b.until(lambda: count() >= target, timeout=timeout, what="%d more frames" % n)

    def push(self, dx, dy, until, what, timeout=60):
        """Holds the joystick pushed by (dx, dy) reference pixels until
        `until()` holds; then lets go."""
        self.b.down(9, *self.b.from_reference(*THUMB))
        self.b.move({9: self.b.from_reference(THUMB[0] + dx, THUMB[1] + dy)})
        try:
            self.b.until(until, timeout=timeout, what=what)
        finally:
            self.b.up(9)

    def play(self):
        self.b.tap_widget("MenuHome/bPlay", timeout=20)
        self.b.until(lambda: active(self.b.dump("MenuGame")), timeout=20, what="the game's menu shows")
        self.frames(10)

    def character(self):
        p = self.b.dump("Character")["position"]
        return (p[0], p[2])

    def walk_to(self, xz, reach, seconds=20.0, until=None):
        """Steers the character with the joystick toward a point of the ground
        (x, z), looking where it got to as a player's eyes would, until it
        stands within `reach` of it (or `until()` holds). Gives its position."""
        thumb = self.b.from_reference(*THUMB)
        self.b.down(9, *thumb)
        deadline = time.monotonic() + seconds
        try:
            while True:
                at = self.character()
                dx, dz = xz[0] - at[0], xz[1] - at[1]
                length = math.hypot(dx, dz)
                if length <= reach or (until and until()):
                    return at
                if time.monotonic() > deadline:
                    self.fail("the character got no nearer than %.2f to %s in %.0f s (at %s)" % (length, xz, seconds, at))
                # The screen's right is +x, its top +z.
                pushed = self.b.from_reference(THUMB[0] + dx / length * PUSH, THUMB[1] + dz / length * PUSH)
                self.b.move({9: pushed})
                time.sleep(0.05)
        finally:
            self.b.up(9)

    def save_point(self):
        """The app switcher: the game pauses (a save point) and its store is
        flushed to IndexedDB before the page is shown again."""
        syncs = self.b.syncs()
        self.b.hide()
        self.b.until(lambda: self.b.syncs() > syncs, timeout=20, what="the store flushed to IndexedDB")
        self.b.show()


@unittest.skipUnless(PAGE, ABSENT)
class GameTest(GamePage):
    # -- the tests ------------------------------------------------------------

    def test_the_home_screen_at_a_phones_size(self):
        print("web: first home-screen frame after %.1f s" % self.ready_seconds, end=" ... ", flush=True)
        png = self.b.screenshot(os.path.join(SHOTS, "home.png"))
        self.assertEqual(cdp.png_size(png), cdp.REFERENCE)
        self.assertTrue(active(self.b.dump("MenuHome")))
        # The canvas fills the screen at the device's pixels.
        self.assertEqual(self.b.eval("(() => { const c = document.querySelector('canvas'); const r = c.getBoundingClientRect();"
                                     " return [c.width, c.height, r.left, r.top, r.width, r.height]; })()"),
                         list(cdp.REFERENCE) + [0, 0] + list(cdp.PHONE_CSS))
        # Drawn, not a blank page: a small copy of the screen has many colours.
        w, h, rows = cdp.png_pixels(self.b.screenshot(clip=(0, 0) + cdp.PHONE_CSS, scale=0.25))
        colours = {p for r in rows for p in r}
        self.assertGreater(len(colours), 50, "the home screen looks empty")

    def test_play_then_walk_with_the_joystick(self):
        self.play()
        self.assertFalse(active(self.b.dump("MenuHome")))
        start = self.character()
        # Up the screen is +z: a thumb pushed up walks that way.
        self.push(0, PUSH, lambda: self.character()[1] - start[1] > 1.5, "the character walks up the screen")
        self.frames(3)
        moved = self.character()
        self.assertLess(abs(moved[0] - start[0]), 0.5, "straight up from %s to %s" % (start, moved))
        # Let go, it stands.
        self.frames(20)
        self.assertAlmostEqual(self.character()[1], moved[1], delta=0.05)
        # The page itself neither scrolled nor zoomed under the thumb.
        self.assertEqual(self.b.eval("[scrollX, scrollY, visualViewport.scale]"), [0, 0, 1])

    def test_the_app_switcher_pauses_and_resumes_the_game(self):
        self.play()
        # Walking, the thumb held, when the player switches away (the phone
        # cancels the touch): the game stands still in the background.
        start = self.character()
        self.b.down(9, *self.b.from_reference(*THUMB))
        self.b.move({9: self.b.from_reference(THUMB[0] + PUSH, THUMB[1])})
        self.b.until(lambda: self.character()[0] - start[0] > 0.5, timeout=60, what="the character walks right")
        self.b.hide()
        time.sleep(0.3)
        away = self.character()
        time.sleep(1.0)
        self.assertAlmostEqual(self.character()[0], away[0], delta=0.01, msg="paused in the background")
        self.b.show()
        self.frames(3)
        # Back, it stands where it was (no catching up on the time away),
        # and plays on: the joystick walks it again.
        back = self.character()
        self.assertAlmostEqual(back[0], away[0], delta=0.05, msg="no jump on the resume")
        self.push(PUSH, 0, lambda: self.character()[0] - back[0] > 1.0, "the character walks again after the resume")

    def test_harvest_a_tree_and_a_reload_keeps_the_stock(self):
        self.play()
        tree = self.b.dump("ResourceSpawner/Tree7")
        self.assertEqual(fields(tree, "RESGenerator").get("resource"), "resources/Log")
        at = (tree["position"][0], tree["position"][2])
        shown = lambda: self.b.where("MenuGame/bInteraction")
        self.walk_to(at, 1.1, seconds=30, until=shown)
        self.b.until(shown, timeout=5, what="the interaction button shows beside the tree")
        self.b.tap_widget("MenuGame/bInteraction")
        routine = lambda: fields(self.b.dump("Character"), "Harvest").get("_harvestRoutine")
        self.b.until(routine, timeout=20, what="the harvest starts")
        self.assertFalse(active(self.b.dump("MenuGame/bInteraction")), "hidden while harvesting")
        # The harvest runs for a few seconds of game time; the tree's logs
        # fly to the character and join the stock, which the app switcher's
        # save point stores.
        self.b.until(lambda: not routine(), timeout=120, what="the harvest ends")

        def stored():
            self.frames(30)
            self.save_point()
            return stock(self.b.prefs()).get("Log", 0) > 0

        self.b.until(stored, timeout=120, what="the tree's logs stored at a save point")
        kept = stock(self.b.prefs())

        self.b.reload(timeout=READY_SECONDS)
        self.b.wait_for("window.thReady === true", timeout=READY_SECONDS, every=0.25)
        self.assertEqual(stock(self.b.prefs()), kept, "the stock as the save point left it")

    def test_open_the_builder_and_pinch_its_camera(self):
        self.play()
        self.b.tap_widget("MenuGame/bConstruction")
        self.b.until(lambda: active(self.b.dump("MenuGame/ContructionMenu")), what="the catalogue opens")
        self.frames(20)
        self.assertEqual(fields(self.b.dump("Player"), "Player").get("mode"), "Build")
        png = self.b.screenshot(os.path.join(SHOTS, "builder.png"))
        self.assertEqual(cdp.png_size(png), cdp.REFERENCE)
        # Two fingers spread over the island, above the catalogue: the
        # builder camera comes down.
        high = self.b.dump("Cam/vCamBuilder")["position"][1]
        w, h = cdp.PHONE_CSS
        self.b.pinch(w / 2, h * 0.2, 80, 240, seconds=0.5)
        self.frames(5)
        low = self.b.dump("Cam/vCamBuilder")["position"][1]
        self.assertLess(low, high - 0.5, "a spread pinch lowers the builder camera")
        self.b.tap_widget("MenuGame/ContructionMenu/bConstructionExit")
        self.b.until(lambda: not active(self.b.dump("MenuGame/ContructionMenu")), what="the catalogue closes")
        self.assertEqual(fields(self.b.dump("Player"), "Player").get("mode"), "Base")


@unittest.skipUnless(PAGE, ABSENT)
class AutoplayTest(GamePage):
    """?autoplay: the game plays its own loop in the page through the
    touches a player makes, as the desktop's --autoplay does, and a building
    stands at the end."""

    query = "?autoplay"

    def test_the_game_builds_by_itself_and_the_building_is_kept(self):
        # About 20 s of game time, at the pace SwiftShader draws.
        report = self.b.until(lambda: self.b.eval("window.thAutoplay || ''"), timeout=300, every=0.5,
                              what="the autoplay ends")
        self.assertTrue(report.startswith("autoplay: done"), report)
        self.assertIn("built: Fence (1 building)", report)
        self.frames(10)
        png = self.b.screenshot(os.path.join(SHOTS, "building.png"))
        self.assertEqual(cdp.png_size(png), cdp.REFERENCE)
        built = json.loads(self.b.prefs()["CONSTRUCTIONS1"])
        self.assertEqual([b["name"] for b in built], ["Fence"], built)
        # Its last pause was the save point: a reload finds the fence.
        self.b.reload(timeout=READY_SECONDS)
        self.b.wait_for("window.thReady === true", timeout=READY_SECONDS, every=0.25)
        self.assertEqual(json.loads(self.b.prefs()["CONSTRUCTIONS1"]), built)


if __name__ == "__main__":
    unittest.main()
