"""Drives headless Chromium through the DevTools protocol, as a phone would be.

One `Browser` is one fresh Chromium (its own profile folder, so nothing leaks
from one test to the next) with a single page, emulating a phone held in
portrait: a 416 x 896 CSS-pixel viewport at a device pixel ratio of 3, which is
the game's 1248 x 2688 reference screen in device pixels. Touch emulation is
switched on before the first navigation, so the page finds a touch screen
from its first load (`navigator.maxTouchPoints`, `ontouchstart`, a coarse
pointer) and gets touch events (`touchstart`, `touchmove`, `touchend`,
pointer type "touch") and no mouse; switched on later, the page's start-up
saw no touch screen.

    with Server(folder) as site, Browser() as b:
        b.open(site.url("index.html"))
        b.wait_for("window.thReady === true")
        b.tap(200, 400)                  # CSS pixels from the top left
        b.pinch(208, 448, 100, 300, 0.5)  # two fingers at once
        state = b.dump()                 # window.thDump(), parsed
        png = b.screenshot()             # a 1248 x 2688 PNG
        b.reload()                       # same profile: IndexedDB is kept

The page contract (what the game's web page exposes; see README.md):

    window.thReady        true once the home screen's first frame has run
    window.thDump(path)   a string: the JSON that the runner's `dump [PATH]`
                          prints (every root object without a path; a page
                          that always gives every root is read the same)
    window.thPrefs()      a string: the JSON of the runner's `prefs`
    window.thWhere(path)  a string: the JSON [x, y] of a shown widget's centre
                          in CSS pixels from the page's top left, or "null"
                          (without it, taken from the dump's screen positions)
    window.thSyncs        how many flushes of the store to IndexedDB have
                          finished (it grows after every save point)

and the page pauses the game on `visibilitychange` to hidden (a save point,
flushed to IndexedDB) and resumes it on visible; `hide()` and `show()` play
the app switcher with a tab put in front of the page and closed again.

Only Debian's python3-websocket is needed beyond the standard library.
"""

import base64
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

import websocket

# The phone: the reference screen in device pixels, portrait.
PHONE_CSS = (416, 896)
PHONE_DPR = 3
REFERENCE = (1248, 2688)

# Headless Chromium with WebGL 2 drawn by SwiftShader (no GPU here).
CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--use-gl=angle",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-gpu-sandbox",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--mute-audio",
    "--autoplay-policy=no-user-gesture-required",
]


class DevToolsError(RuntimeError):
    pass


def _merged(base, extra):
    """The flags with `extra` in place of the base flags of the same names
    (e.g. a phone's own autoplay policy for a test of sound)."""
    names = {f.split("=", 1)[0] for f in extra}
    return [f for f in base if f.split("=", 1)[0] not in names] + list(extra)


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


class Server:
    """Serves a folder on 127.0.0.1 on a free port, in a thread."""

    def __init__(self, folder):
        folder = os.path.abspath(folder)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {
                **http.server.SimpleHTTPRequestHandler.extensions_map,
                ".wasm": "application/wasm",
                ".js": "text/javascript",
                ".data": "application/octet-stream",
            }

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                pass

            def end_headers(self):
                # Every load of a test is a first visit for the cache.
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path.lstrip("/"))

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._httpd.shutdown()
        self._httpd.server_close()


class Browser:
    """A fresh headless Chromium with one page, driven over DevTools.

    `profile`: a folder to keep the browser's data in (a later Browser on the
    same folder is the same phone visiting again); by default a new temporary
    one, removed on close. `flags`: Chromium flags replacing the defaults of
    the same names (e.g. "--autoplay-policy=document-user-activation-required", a phone's).
    """

    def __init__(self, css=PHONE_CSS, dpr=PHONE_DPR, profile=None, timeout=30.0, log=None, flags=()):
        exe = chromium_path()
        if not exe:
            raise DevToolsError("no chromium on the path (./dev web test installs Debian's chromium)")
        self.css = css
        self.dpr = dpr
        self.timeout = timeout
        self._own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="th-chromium-")
        self._events = []
        self._next_id = 0
        self._fingers = {}
        self._front = None  # the tab put in front of the page by hide()
        self.console = []  # page console messages and uncaught exceptions
        self._stderr = open(log, "ab") if log else subprocess.DEVNULL
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        self._proc = subprocess.Popen(
            [exe, *_merged(CHROMIUM_FLAGS, flags), "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
             "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % css, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._stderr)
        try:
            port = self._wait_port(port_file)
            self._ws = websocket.create_connection(self._page_socket(port), timeout=timeout,
                                                   suppress_origin=True)
            self._setup()
        except BaseException:
            self.close()
            raise

    # -- lifetime ---------------------------------------------------------

    def _wait_port(self, port_file):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self._proc.poll() is not None:
                raise DevToolsError("chromium exited with %d before DevTools answered" % self._proc.returncode)
            try:
                with open(port_file) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise DevToolsError("chromium gave no DevTools port in %.0f s" % self.timeout)

    def _page_socket(self, port):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=5) as r:
                    targets = json.load(r)
                pages = [t for t in targets if t.get("type") == "page"]
                if pages:
                    return pages[0]["webSocketDebuggerUrl"]
            except OSError:
                pass
            time.sleep(0.05)
        raise DevToolsError("chromium showed no page target")

    def _setup(self):
        self.call("Inspector.enable")
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=self.css[0], height=self.css[1],
                  deviceScaleFactor=self.dpr, mobile=True,
                  screenOrientation={"type": "portraitPrimary", "angle": 0})
        # Before any navigation, or the page's first load sees a mouse.
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def close(self):
        ws = getattr(self, "_ws", None)
        if ws:
            try:
                ws.close()
            except Exception:
                pass
            self._ws = None
        if self._proc.poll() is None:
            self._proc.terminate()
            try:
                self._proc.wait(10)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        if self._stderr is not subprocess.DEVNULL:
            self._stderr.close()
            self._stderr = subprocess.DEVNULL
        if self._own_profile:
            # Chromium's helper processes may still write a file or two as
            # they go after the browser.
            for _ in range(20):
                shutil.rmtree(self.profile, ignore_errors=True)
                if not os.path.exists(self.profile):
                    break
                time.sleep(0.1)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the protocol -----------------------------------------------------

    def call(self, method, **params):
        """Sends one command and returns its result; events met on the way are kept."""
        self._next_id += 1
        mine = self._next_id
        self._ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        deadline = time.monotonic() + self.timeout
        while True:
            message = self._receive(deadline, method)
            if message.get("id") == mine:
                if "error" in message:
                    raise DevToolsError("%s: %s" % (method, message["error"].get("message")))
                return message.get("result", {})

    def _receive(self, deadline, what):
        left = deadline - time.monotonic()
        if left <= 0:
            raise DevToolsError("no answer to %s in %.0f s" % (what, self.timeout))
        self._ws.settimeout(left)
        try:
            message = json.loads(self._ws.recv())
        except websocket.WebSocketTimeoutException:
            raise DevToolsError("no answer to %s in %.0f s" % (what, self.timeout))
        except (websocket.WebSocketConnectionClosedException, ConnectionError):
            code = self._proc.poll()
            raise DevToolsError("chromium went away during %s (%s)" % (
                what, "exit %d" % code if code is not None else "DevTools closed"))
        if message.get("method") == "Inspector.targetCrashed":
            raise DevToolsError("the page crashed during %s%s" % (
                what, ("; console: " + " | ".join(self.console[-5:])) if self.console else ""))
        if "method" in message:
            self._note(message)
            self._events.append(message)
        return message

    def _note(self, event):
        m, p = event["method"], event.get("params", {})
        if m == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
        elif m == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.console.append("uncaught: " + str(d.get("exception", {}).get("description", d.get("text"))))
        if len(self._events) > 1000:
            del self._events[:500]

    def wait_event(self, method, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        for i, e in enumerate(self._events):
            if e["method"] == method:
                del self._events[: i + 1]
                return e.get("params", {})
        self._events.clear()
        while True:
            message = self._receive(deadline, method)
            if message.get("method") == method:
                self._events.clear()
                return message.get("params", {})

    # -- pages ------------------------------------------------------------

    def open(self, url, timeout=None):
        self._events.clear()
        result = self.call("Page.navigate", url=url)
        if result.get("errorText"):
            raise DevToolsError("could not open %s: %s" % (url, result["errorText"]))
        self.wait_event("Page.loadEventFired", timeout)

    def reload(self, timeout=None):
        """Loads the page again in the same browser: its storage stays."""
        self._events.clear()
        self._fingers.clear()
        self.call("Page.reload", ignoreCache=True)
        self.wait_event("Page.loadEventFired", timeout)

    def eval(self, expression, timeout=None):
        """The value of a JavaScript expression (promises awaited), or DevToolsError."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True,
                           timeout=int((timeout or self.timeout) * 1000))
        if "exceptionDetails" in result:
            d = result["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text")
            raise DevToolsError("%s: %s" % (expression[:80], text))
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout=60.0, every=0.1):
        """Polls an expression until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.eval(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise DevToolsError("still false after %.0f s: %s%s" % (
                    timeout, expression, ("; console: " + " | ".join(self.console[-5:])) if self.console else ""))
            time.sleep(every)

    # -- the page contract ------------------------------------------------

    def _require(self, name):
        if not self.eval("typeof window.%s !== 'undefined'" % name):
            raise DevToolsError("the page has no window.%s (the page contract: tests/web/README.md)" % name)

    def dump(self, path=None):
        """window.thDump(path), parsed. A page whose thDump gives the whole
        scene whatever it is asked is read the same: the object at `path` is
        looked up in it here (None when there is none)."""
        self._require("thDump")
        arg = "" if path is None else json.dumps(path)
        value = json.loads(self.eval("window.thDump(%s)" % arg))
        if path is not None and isinstance(value, list):
            found = _find(value, path)
            return found[-1] if found else None
        return value

    def prefs(self):
        self._require("thPrefs")
        return json.loads(self.eval("window.thPrefs()"))

    def syncs(self):
        self._require("thSyncs")
        return self.eval("window.thSyncs")

    def where(self, path):
        """A shown widget's centre in CSS pixels, or None. From
        window.thWhere, or without it, from the scene's dump: the widget and
        every object above it active, the centre of its rectangle in the
        game's screen pixels (from the bottom left of the canvas)."""
        if self.eval("typeof window.thWhere === 'function'"):
            return json.loads(self.eval("window.thWhere(%s)" % json.dumps(path)))
        chain = _find(self.dump(), path)
        if not chain or not all(o.get("active") for o in chain):
            return None
        x, y = _centre(chain[-1])
        w, h, left, top, cw, ch = self.eval(
            "(() => { const c = document.querySelector('canvas'); const r = c.getBoundingClientRect();"
            " return [c.width, c.height, r.left, r.top, r.width, r.height]; })()")
        return [left + x * cw / w, top + (h - y) * ch / h]

    def until(self, check, timeout=10.0, what="the condition", every=0.1):
        """Polls a Python check until it gives a truthy value, which it returns."""
        deadline = time.monotonic() + timeout
        while True:
            value = check()
            if value:
                return value
            if time.monotonic() >= deadline:
                raise DevToolsError("not so after %.0f s: %s" % (timeout, what))
            time.sleep(every)

    def tap_widget(self, path, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            at = self.where(path)
            if at:
                self.tap(*at)
                return at
            if time.monotonic() >= deadline:
                raise DevToolsError("%s is not shown after %.0f s" % (path, timeout))
            time.sleep(0.1)

    def from_reference(self, x, y):
        """A point of the reference screen (pixels from the bottom left, as the
        game's runner scripts give them) in CSS pixels from the top left."""
        return (x * self.css[0] / REFERENCE[0], (REFERENCE[1] - y) * self.css[1] / REFERENCE[1])

    # -- touches ----------------------------------------------------------

    def _send_touch(self, kind, changed):
        # Chromium matches points by id: a start or a move gives every finger
        # down (those not named in `changed` stay put), an end the lifted ones.
        named = changed if kind == "touchEnd" else self._fingers
        points = [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                  for i, (x, y) in sorted(self._fingers.items()) if i in named]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def down(self, finger, x, y):
        """Puts a finger down (others stay where they are)."""
        self._fingers[finger] = (x, y)
        self._send_touch("touchStart", {finger})

    def move(self, moves):
        """Moves fingers at once: {finger: (x, y)}."""
        self._fingers.update(moves)
        self._send_touch("touchMove", set(moves))

    def up(self, *fingers):
        """Lifts the named fingers, or every finger."""
        fingers = set(fingers or self._fingers)
        self._send_touch("touchEnd", fingers)
        for f in fingers:
            self._fingers.pop(f, None)

    def tap(self, x, y, hold=0.05):
        self.down(0, x, y)
        time.sleep(hold)
        self.up(0)

    def drag(self, x1, y1, x2, y2, seconds=0.3, steps=10, hold=0.0):
        """One finger from one point to another, then `hold` seconds there before lifting."""
        self.down(0, x1, y1)
        for i in range(1, steps + 1):
            time.sleep(seconds / steps)
            t = i / steps
            self.move({0: (x1 + (x2 - x1) * t, y1 + (y2 - y1) * t)})
        if hold:
            time.sleep(hold)
        self.up(0)

    def pinch(self, cx, cy, d1, d2, seconds=0.4, steps=10):
        """Two fingers on a horizontal line through (cx, cy), from d1 apart to d2 apart."""
        self.down(1, cx - d1 / 2, cy)
        self.down(2, cx + d1 / 2, cy)
        for i in range(1, steps + 1):
            time.sleep(seconds / steps)
            d = d1 + (d2 - d1) * i / steps
            self.move({1: (cx - d / 2, cy), 2: (cx + d / 2, cy)})
        self.up(1, 2)

    # -- the app switcher -------------------------------------------------

    def hide(self):
        """The page goes to the background, as when a phone's player switches
        apps: another tab comes to the front, so the page is hidden for real
        (`visibilitychange` fires, `document.hidden` is true, its animation
        frames stop) while it can still be read. Fingers still down are
        cancelled first, as a phone does (a hidden page takes no touches)."""
        if self._fingers:
            self.call("Input.dispatchTouchEvent", type="touchCancel", touchPoints=[])
            self._fingers.clear()
        if not self._front:
            self._front = self.call("Target.createTarget", url="about:blank", background=False)["targetId"]

    def show(self):
        """Back to the page: the tab in front of it closes."""
        if self._front:
            self.call("Target.closeTarget", targetId=self._front)
            self._front = None

    # -- the network --------------------------------------------------------

    def offline(self, off=True):
        """The phone loses its network (or gets it back): the page's
        `navigator.onLine` turns false and `offline` fires, as on a phone
        going into a tunnel; requests fail."""
        self.call("Network.enable")
        self.call("Network.emulateNetworkConditions", offline=off, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)

    # -- pictures ---------------------------------------------------------

    def screenshot(self, path=None, clip=None, scale=1.0):
        """The page as PNG bytes, in device pixels (css x dpr); also written to `path`.
        `clip`: (x, y, width, height) in CSS pixels, taken at `scale` pixels per CSS pixel."""
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=scale / self.dpr)
        data = base64.b64decode(self.call("Page.captureScreenshot", **params)["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data


def _find(roots, path):
    """The chain of dumped objects from a root down to `path` (root names
    joined by "/"), or None."""
    chain, level = [], roots
    for name in path.split("/"):
        match = next((o for o in level if o.get("name") == name), None)
        if match is None:
            return None
        chain.append(match)
        level = match.get("children", [])
    return chain


def _centre(o):
    """A dumped widget's centre on the screen: its position is its pivot's,
    and a rectangle of fixed size (its anchors together) reaches from there
    by its size times its world scale."""
    x, y = o["position"][:2]
    for c in o.get("components", []):
        f = c.get("fields", {})
        if c.get("type") == "RectTransform" and f.get("anchorMin") == f.get("anchorMax"):
            sx, sy = (o.get("scale") or [1, 1])[:2]
            px, py = f.get("pivot", [0.5, 0.5])
            w, h = f.get("sizeDelta", [0, 0])
            return x + (0.5 - px) * w * sx, y + (0.5 - py) * h * sy
    return x, y


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])


def png_pixels(data):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG; rows are lists of (r, g, b)."""
    width, height = png_size(data)
    depth, colour = data[24], data[25]
    if depth != 8 or colour not in (2, 6):
        raise ValueError("only 8-bit RGB/RGBA PNGs are read, got depth %d colour %d" % (depth, colour))
    channels = 3 if colour == 2 else 4
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows

