#!/usr/bin/env python3
"""The HTML picture in a real browser: headless Chromium, driven over its DevTools protocol, loads a
page that `vpexplore plot` wrote from a scan and a frontier listing; pointing at a point shows that
point's listing row, number for number in shortest round-trip text; a click on a legend entry hides
and shows its curve; the page makes no network request and logs no error; its screenshot has the
window's size and drawn content. Skipped (status 77) only when chromium is not installed.

usage: html_plot_browser_test.py VPEXPLORE
"""

import base64
import csv
import io
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading

SKIPPED = 77
WIDTH, HEIGHT = 1200, 1000


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


class DevTools:
    """A DevTools client over the browser's websocket, attached to one page (flat sessions)."""

    def __init__(self, url):
        import websocket  # Debian's python3-websocket

        self.socket = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method):
        while not any(e.get("method") == method for e in self.events):
            self.events.append(json.loads(self.socket.recv()))

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def mouse(self, kind, x, y):
        params = {"type": kind, "x": x, "y": y}
        if kind != "mouseMoved":
            params.update({"button": "left", "clickCount": 1})
        self.send("Input.dispatchMouseEvent", params)


def start_browser(chromium, profile):
    """Chromium with its own profile folder and a port of its own choosing; the process and its
    DevTools address."""
    args = [chromium, "--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
            "--disable-extensions", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-port=0",
            f"--window-size={WIDTH},{HEIGHT}", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses root without it
    browser = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
    found = []

    def read():
        for line in browser.stderr:
            match = re.search(r"DevTools listening on (ws://\S+)", line)
            if match and not found:
                found.append(match.group(1))
        # Drain the rest so that the browser never blocks on a full pipe.

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    for _ in range(300):
        if found or browser.poll() is not None:
            break
        threading.Event().wait(0.1)
    if not found:
        raise RuntimeError("chromium did not start its DevTools server")
    return browser, found[0]


def digits(text):
    """The significant digits of a decimal number's text: '-5e-04' -> '5', '0.0815659' -> '815659'."""
    mantissa = re.split("[eE]", text.lstrip("+-"))[0].replace(".", "")
    return mantissa.strip("0") or "0"


def same_double(text, value):
    return struct.pack("<d", float(text)) == struct.pack("<d", value)


def check_fields(shown, names, values, what, failures):
    """`shown` ([name, text] pairs of the tooltip) against the row's names and doubles: the same
    names, every text the same double and as short as its shortest round-trip text."""
    if [n for n, _ in shown] != names:
        failures.append(f"{what}: tooltip names {[n for n, _ in shown]}, expected {names}")
        return
    for (name, text), value in zip(shown, values):
        if isinstance(value, str):
            ok = text == value
        else:
            ok = same_double(text, value) and digits(text) == digits(repr(value))
        if not ok:
            failures.append(f"{what}: {name} shows {text!r}, the listing has {value!r}")


def main():
    vpexplore = os.path.abspath(sys.argv[1])
    chromium = chromium_path()
    if chromium is None:
        print("skipped: chromium is not installed")
        return SKIPPED
    signal.alarm(90)  # the whole test, browser included, ends within this
    failures = []
    with tempfile.TemporaryDirectory(prefix="html_plot_browser_test-") as folder:
        def run(*args):
            subprocess.run([vpexplore, *args], check=True, cwd=folder, timeout=60)

        run("scan", "--points", "8", "--moment", "accurate", "--slots", "20", "--vp-range", "0:0.0834",
            "--format", "csv", "-o", "grid.csv")
        band_name = 'band <&"\'>.json'
        run("frontier", "--slots", "20", "--vp-range", "0:0.0834", "--tolerance", "1e-3", "-j", "2", "--format",
            "json", "-o", band_name)
        # A chart narrower than its band's legend entry, which must wrap.
        grid_title = "</script><b>grid</b> & \"8\""
        run("plot", "grid.csv", band_name, "--title", grid_title, "--panel", "excess", "--size", "600x700",
            "-o", "page.html")
        page = os.path.join(folder, "page.html")
        with open(os.path.join(folder, "grid.csv"), newline="") as f:
            grid = list(csv.reader(f))
        with open(os.path.join(folder, band_name)) as f:
            band = json.load(f)

        profile = os.path.join(folder, "profile")
        os.mkdir(profile)
        browser, address = start_browser(chromium, profile)
        try:
            tools = DevTools(address)
            target = tools.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
            tools.session = tools.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
            for domain in ("Page", "Network", "Runtime", "Log"):
                tools.send(domain + ".enable")
            tools.send("Emulation.setDeviceMetricsOverride",
                       {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
            tools.send("Page.navigate", {"url": "file://" + page})
            tools.wait_for("Page.loadEventFired")
            if not tools.evaluate("window.vpscanPlot !== undefined"):
                failures.append("the page's charts did not start")
                raise RuntimeError("no charts")

            # The grid curve's sets follow the band's U and L: point at a row in its middle.
            index = tools.evaluate("vpscanPlot.sets.findIndex(s => s.label.startsWith('</script>'))")
            names = grid[0]
            row = len(grid) // 2
            point_at = """(() => {{ const u = vpscanPlot.plot, p = vpscanPlot.sets[{0}].points[{1}],
                r = u.over.getBoundingClientRect();
                return [r.left + u.valToPos(p.x, 'x'), r.top + u.valToPos(p.y, 'y')]; }})()"""
            tooltip = """(() => {{ const t = document.getElementById('tip');
                return t.hidden ? null : [t.querySelector('.tip-title').textContent,
                  [...t.querySelectorAll('tr')].map(r => [r.cells[0].textContent, r.cells[1].textContent])]; }})()"""
            x, y = tools.evaluate(point_at.format(index, row - 1))
            tools.mouse("mouseMoved", x, y)
            shown = tools.evaluate(tooltip.format())
            if shown is None:
                failures.append("no tooltip over a point of the grid curve")
            else:
                if shown[0] != grid_title:
                    failures.append(f"tooltip title {shown[0]!r}, expected {grid_title!r}")
                listing = grid[row]
                values = [float(v) for v in listing]
                values[0] = listing[0]  # the slot, a whole number
                check_fields(shown[1], names, values, "grid row " + listing[0], failures)

            # A point of the band: its point's row, U as s, then L, the gap and the status.
            rows = [r for r in band["rows"] if r["U"] is not None]
            middle = rows[len(rows) // 2]
            x, y = tools.evaluate(point_at.format(0, len(rows) // 2))
            tools.mouse("mouseMoved", x, y)
            shown = tools.evaluate(tooltip.format())
            if shown is None:
                failures.append("no tooltip over a point of the band")
            else:
                band_names = ["slot", "vp", "U", "a_0", "a_1", "b_0", "b_1", "beta_0", "beta_1", "gamma_0",
                              "gamma_1", "L", "gap", "status"]
                values = [str(middle["slot"])] + [middle[n] for n in band_names[1:11]] + [
                    middle["L"], middle["U"] - middle["L"], middle["status"]]
                check_fields(shown[1], band_names, values, f"band slot {middle['slot']}", failures)

            # The legend hides the grid curve and shows it again.
            legend = f"""(() => {{ const e = [...vpscanPlot.plot.root.querySelectorAll('.u-legend .u-series')]
                  .find(e => e.textContent === {json.dumps(grid_title)});
                const r = e.getBoundingClientRect(); return [r.left + 10, r.top + r.height / 2]; }})()"""
            for expected in (False, True):
                lx, ly = tools.evaluate(legend)
                tools.mouse("mousePressed", lx, ly)
                tools.mouse("mouseReleased", lx, ly)
                if tools.evaluate(f"vpscanPlot.plot.series[{index + 1}].show") != expected:
                    failures.append(f"a click on the grid's legend entry did not {'show' if expected else 'hide'} it")

            # Zoom with the wheel: the x scale narrows around the pointer.
            before = tools.evaluate("[vpscanPlot.plot.scales.x.min, vpscanPlot.plot.scales.x.max]")
            tools.send("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": -100})
            after = tools.evaluate("[vpscanPlot.plot.scales.x.min, vpscanPlot.plot.scales.x.max]")
            if not (after[1] - after[0] < before[1] - before[0]):
                failures.append(f"the wheel did not zoom: x {before} then {after}")

            # Legends and titles stay inside their chart's width.
            outside = tools.evaluate("""[vpscanPlot.plot, vpscanPlot.panel].flatMap(u => {
                const edge = u.root.getBoundingClientRect().left + u.width + 1;
                return [...u.root.querySelectorAll('.u-legend .u-series, .u-title')]
                  .filter(e => e.getBoundingClientRect().right > edge).map(e => e.textContent); })""")
            if outside:
                failures.append(f"legend entries past the chart's edge: {outside}")
            if tools.evaluate("document.title") != "smallest s per vp slot":
                failures.append("document title " + repr(tools.evaluate("document.title")))
            shot = base64.b64decode(tools.send("Page.captureScreenshot", {"format": "png"})["data"])
            from PIL import Image  # Debian's python3-pil

            image = Image.open(io.BytesIO(shot)).convert("RGB")
            if image.size != (WIDTH, HEIGHT):
                failures.append(f"screenshot of {image.size}, expected {(WIDTH, HEIGHT)}")
            pixels = list(image.getdata())
            drawn = sum(1 for p in pixels if p != (255, 255, 255)) / len(pixels)
            colours = len(set(pixels))
            if drawn < 0.02 or colours < 20:
                failures.append(f"the screenshot looks blank: {drawn:.1%} drawn, {colours} colours")

            requests = [e["params"]["request"]["url"] for e in tools.events
                        if e.get("method") == "Network.requestWillBeSent"]
            fetched = [u for u in requests if u != "file://" + page and not u.startswith("data:")]
            if fetched:
                failures.append(f"the page fetched {fetched}")
            for e in tools.events:
                method, params = e.get("method"), e.get("params", {})
                if method == "Runtime.exceptionThrown":
                    failures.append("exception: " + json.dumps(params.get("exceptionDetails"))[:300])
                elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning", "assert"):
                    failures.append("console: " + json.dumps(params.get("args"))[:300])
                elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                    failures.append("log: " + params["entry"].get("text", "")[:300])
            try:
                tools.send("Browser.close", session=False)
            except Exception:
                pass
        finally:
            try:
                browser.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(browser.pid, signal.SIGKILL)
                browser.wait()
    for failure in failures:
        print("FAIL:", failure)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
