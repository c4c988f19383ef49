"""The driver itself, proven on a small page of our own (testpage/) that keeps
the game page's contract: touches arrive as touches, two fingers at once,
the screenshot is the phone's size, storage outlives a reload."""

import json
import os
import unittest

import cdp

HERE = os.path.dirname(os.path.abspath(__file__))


class DriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = cdp.Server(os.path.join(HERE, "testpage")).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.site.__exit__(None, None, None)

    def setUp(self):
        # A fresh browser for every test: nothing stored, no fingers down.
        self.b = cdp.Browser()
        self.addCleanup(self.b.close)
        self.b.open(self.site.url("index.html"))
        self.b.wait_for("window.thReady === true", timeout=20)

    def seen(self):
        return self.b.dump()["seen"]

    def test_a_tap_is_a_touch_not_a_mouse(self):
        self.b.tap(100, 200)
        s = self.seen()
        self.assertEqual([t["type"] for t in s["touches"]], ["touchstart", "touchend"])
        self.assertEqual(s["touches"][0]["touches"], [{"id": 0, "x": 100, "y": 200}])
        self.assertEqual(s["touches"][1]["touches"], [], "lifted")
        self.assertEqual(s["pointerTypes"], ["touch"])
        # Chromium makes a compatibility click of a tap, but no mouse moves
        # or presses that a game would read as a second pointer.
        self.assertEqual([m for m in s["mouse"] if m["type"] != "click"], [])

    def test_a_drag_moves_one_finger_through_the_points(self):
        self.b.drag(50, 700, 250, 500, seconds=0.2, steps=4)
        s = self.seen()
        moves = [t["touches"][0] for t in s["touches"] if t["type"] == "touchmove"]
        self.assertEqual([(m["x"], m["y"]) for m in moves], [(100, 650), (150, 600), (200, 550), (250, 500)])
        self.assertEqual(s["touches"][-1]["type"], "touchend")
        self.assertEqual(s["maxFingers"], 1)

    def test_a_pinch_holds_two_fingers_at_once(self):
        self.b.pinch(208, 448, 100, 300, seconds=0.2, steps=2)
        s = self.seen()
        self.assertEqual(s["maxFingers"], 2)
        moves = [t for t in s["touches"] if t["type"] == "touchmove"]
        self.assertEqual(len(moves), 2)
        for m in moves:
            self.assertEqual(sorted(m["changed"]), [1, 2], "both fingers move in one event")
        last = {t["id"]: t["x"] for t in moves[-1]["touches"]}
        self.assertEqual(last, {1: 58, 2: 358})
        ends = [t for t in s["touches"] if t["type"] == "touchend"]
        self.assertEqual(ends[-1]["touches"], [])
        self.assertEqual(s["mouse"], [])

    def test_fingers_go_down_and_up_one_at_a_time(self):
        self.b.down(3, 10, 10)
        self.b.down(4, 20, 20)
        self.b.up(3)
        self.b.move({4: (30, 30)})
        self.b.up()
        t = self.seen()["touches"]
        self.assertEqual([(e["type"], e["changed"], [f["id"] for f in e["touches"]]) for e in t], [
            ("touchstart", [3], [3]),
            ("touchstart", [4], [3, 4]),
            ("touchend", [3], [4]),
            ("touchmove", [4], [4]),
            ("touchend", [4], []),
        ])

    def test_the_page_is_a_phone_in_portrait(self):
        d = self.b.dump()
        self.assertTrue(d["webgl2"], "WebGL 2 in headless Chromium")
        self.assertEqual(d["css"], list(cdp.PHONE_CSS))
        self.assertEqual(d["dpr"], cdp.PHONE_DPR)
        self.assertEqual(d["canvas"], list(cdp.REFERENCE))
        # A touch screen from the first load on.
        self.assertEqual(d["atLoad"], {"maxTouchPoints": 5, "touchEvents": True, "coarse": True})

    def test_the_screenshot_is_the_reference_screen_and_shows_the_canvas(self):
        png = self.b.screenshot()
        self.assertEqual(cdp.png_size(png), cdp.REFERENCE)
        small = self.b.screenshot(clip=(0, 0) + cdp.PHONE_CSS, scale=0.25)
        self.assertEqual(cdp.png_size(small), (104, 224))
        # Small clips, read pixel by pixel: the top half drawn green, the bottom blue.
        for clip, colour in (((200, 100, 4, 4), (0, 255, 0)), ((200, 800, 4, 4), (0, 0, 255))):
            w, h, rows = cdp.png_pixels(self.b.screenshot(clip=clip))
            self.assertEqual((w, h), (4, 4))
            self.assertEqual({p for r in rows for p in r}, {colour}, clip)

    def test_a_reload_keeps_what_was_stored_and_a_fresh_browser_does_not(self):
        self.assertEqual(self.b.dump("store"), {})
        self.assertTrue(self.b.eval("window.thSave('stock', {Log: 3})"))
        self.b.reload()
        self.b.wait_for("window.thReady === true", timeout=20)
        self.assertEqual(self.b.dump("store"), {"stock": {"Log": 3}})
        self.assertEqual(self.b.dump()["seen"]["touches"], [], "the page itself started again")
        with cdp.Browser() as other:
            other.open(self.site.url("index.html"))
            other.wait_for("window.thReady === true", timeout=20)
            self.assertEqual(other.dump("store"), {})

    def test_the_same_profile_is_the_same_phone_visiting_again(self):
        profile = self.b.profile + "-kept"
        self.addCleanup(lambda: __import__("shutil").rmtree(profile, ignore_errors=True))
        with cdp.Browser(profile=profile) as first:
            first.open(self.site.url("index.html"))
            first.wait_for("window.thReady === true", timeout=20)
            first.eval("window.thSave('level', 4)")
        with cdp.Browser(profile=profile) as again:
            again.open(self.site.url("index.html"))
            again.wait_for("window.thReady === true", timeout=20)
            self.assertEqual(again.dump("store"), {"level": 4})

    def test_a_crashed_page_or_a_gone_browser_is_named(self):
        with self.assertRaisesRegex(cdp.DevToolsError, "the page crashed"):
            self.b.call("Page.crash")
        self.b._proc.kill()
        with self.assertRaisesRegex(cdp.DevToolsError, "chromium went away"):
            self.b.eval("1")

    def test_the_app_switcher_hides_and_shows_the_page(self):
        frames = "new Promise(r => { let n = 0; const f = () => { n++; requestAnimationFrame(f); };" \
                 " requestAnimationFrame(f); setTimeout(() => r(n), 400); })"
        self.b.down(1, 50, 50)
        self.b.hide()
        self.assertEqual(self.seen()["visibility"], ["hidden hidden"])
        self.assertEqual([t["type"] for t in self.seen()["touches"]], ["touchstart", "touchcancel"])
        self.assertEqual(self.b.eval(frames), 0, "no frames drawn in the background")
        self.b.show()
        self.assertEqual(self.seen()["visibility"], ["hidden hidden", "visible"])
        self.assertGreater(self.b.eval(frames), 3, "drawing again")

    def test_widgets_are_tapped_where_the_page_says_and_errors_are_named(self):
        self.assertEqual(self.b.tap_widget("Button"), [208, 448])
        self.assertEqual(self.seen()["touches"][0]["touches"][0], {"id": 0, "x": 208, "y": 448})
        with self.assertRaisesRegex(cdp.DevToolsError, "Nowhere is not shown"):
            self.b.tap_widget("Nowhere", timeout=0.3)
        with self.assertRaisesRegex(cdp.DevToolsError, "nope is not defined"):
            self.b.eval("nope()")
        with self.assertRaisesRegex(cdp.DevToolsError, "still false"):
            self.b.wait_for("false", timeout=0.3)
        self.assertEqual(self.b.from_reference(1248, 0), (416, 896))
        self.assertEqual(self.b.from_reference(624, 1344), (208, 448))

    def test_a_page_with_only_a_whole_scene_dump_is_read_the_same(self):
        self.b.open(self.site.url("index.html?scene"))
        self.b.wait_for("window.thReady === true", timeout=20)
        self.assertEqual(self.b.dump("Menu/bGo")["position"], [312, 672, 0])
        self.assertEqual(self.b.dump("Main Camera")["position"], [0, 10, 0])
        self.assertIsNone(self.b.dump("Menu/bNone"))
        self.assertEqual([o["name"] for o in self.b.dump()], ["Menu", "Hidden", "Main Camera"])
        # Where a widget shows, from its screen position: a third of the
        # canvas's device pixels, counted from the top.
        self.assertEqual(self.b.where("Menu/bGo"), [104, 672])
        # A rectangle's centre, not its pivot: (1188 - 60, 2618 - 62.5).
        self.assertEqual(self.b.where("Menu/bCorner"), [376, (2688 - 2555.5) / 3])
        self.assertIsNone(self.b.where("Menu/bOff"), "inactive itself")
        self.assertIsNone(self.b.where("Hidden/bIn"), "under an inactive parent")
        with self.assertRaisesRegex(cdp.DevToolsError, r"no window.thPrefs \(the page contract"):
            self.b.prefs()
        with self.assertRaisesRegex(cdp.DevToolsError, "no window.thSyncs"):
            self.b.syncs()
        self.b.tap_widget("Menu/bGo")
        seen = json.loads(self.b.eval("window.thSeen()"))
        self.assertEqual(seen["touches"][0]["touches"], [{"id": 0, "x": 104, "y": 672}])


if __name__ == "__main__":
    unittest.main()
