#!/usr/bin/env python3
"""One working session with kelmodex through its real windows, as a user has
it: the built program under its own Xvfb in a fresh copy of its working
folder, driven only by X input events (xdotool), checked only by what a user
can check (screenshots, the files it writes, kelmodex-cli on those files).

Usage: scenario.py --program build/kelmodex --cli build/tools/kelmodex-cli
                   --data build/data --shots DIR

Each step leaves DIR/NN_step.png, a screenshot of the whole screen. A step that
does not happen fails the run with the step, what was expected and the
screenshot's path."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from xsession import (CompareFailed, Display, StepFailed, pixels_differ,  # noqa: E402
                      require_tools, wait_for)

MAIN = "Norrsten Racing"
CHART = "Damper Curve Comparison"
MAIN_SIZE = (388, 622)

# Controls of the main window: left, bottom, width, height in pixels from its
# lower-left corner, counted from 1. Update # and Export # are their visible
# parts, left of the curve-number boxes that lie on their right ends.
CONTROLS = {
    "CompressionValve": (120, 494, 67, 19), "ReboundValve": (199, 494, 67, 19),
    "LSC": (120, 469, 67, 19), "LSR": (199, 469, 67, 19),
    "HSC": (120, 443, 67, 19), "HSR": (199, 443, 67, 19),
    "LSC scan": (88, 468, 30, 17),
    "internalshaft": (168, 375, 49, 19), "externalshaft": (168, 352, 49, 19),
    "piston": (168, 329, 49, 19), "motionratio": (168, 306, 49, 19),
    "slope": (168, 283, 49, 19), "Linear": (220, 283, 56, 17),
    "Plot": (136, 245, 53, 17),
    "Update #": (89, 210, 76, 17), "curveselect": (166, 210, 23, 17),
    "Export #": (199, 210, 72, 17), "plotindex": (272, 210, 23, 17),
    "Save": (74, 176, 53, 17), "Load": (136, 176, 53, 17),
    "Import": (199, 176, 53, 17), "Roehrig": (262, 176, 67, 17),
    "Dyno run": (331, 176, 56, 17),
    "holdimport": (199, 161, 14, 13), "holdroehrig": (262, 161, 14, 13),
    "Metric": (69, 137, 14, 13), "Imperial": (69, 120, 14, 13),
    "Balance": (105, 87, 53, 17), "Print": (168, 87, 53, 17),
    "Setting": (349, 541, 40, 17), "EXIT": (336, 1, 53, 19),
}

# The chart's right-button menu, its entries in order (every one enabled once a
# curve is imported and a dynamometer curve read).
CHART_MENU = ["Save chart as image\u2026", "Copy curve data", "Fit all curves",
              "Curve numbers\u2026", "Measured curves\u2026", "Find valving for the imported curve\u2026",
              "Find valving for the dynamometer curve\u2026", "Shim stack designer\u2026",
              "Track data\u2026", "Car\u2026", "Ride\u2026", "Click sweep\u2026",
              "Preview", "Back\tAlt+Left", "Forward\tAlt+Right", "History\u2026"]
# The click-sweep table's entry, where the program has it (its place in CHART_MENU).
CLICK_SWEEP = "Click sweep\u2026"

NUMBERS = "Curve numbers"
# Its Copy table button lies 41 px below the window's top edge whatever the
# window's height: left, pixels from the top to the button's top, width, height.
COPY_TABLE = (276, 41, 110, 24)

DESIGNER = "Shim stack designer"
DESIGNER_SIZE = (760, 560)
# Controls of the designer, as CONTROLS: the first shim row's thickness box and
# the Plot this stack button.
DESIGNER_CONTROLS = {"thickness1": (36, 446, 90, 20), "Plot this stack": (12, 12, 130, 24)}

TRACK = "Track data"
TRACK_SIZE = (1180, 640)
# Controls of the Track data window, as CONTROLS.
TRACK_CONTROLS = {"Open log": (12, 606, 100, 24), "Show on chart": (820, 578, 16, 16)}
# The sample data logger export the program ships in its data folder.
TRACK_LOG = "track_sample.csv"
TRACK_DIALOG = "Open a data logger export (CSV)"

DYNO = "Dyno runs"
DYNO_SIZE = (1180, 660)
DYNO_DIALOG = "Dyno run: open one raw run or several"
# The raw run the program ships in its data folder.
DYNO_SAMPLE = "sample_dyno_run.csv"
# Controls of the Dyno runs window, as CONTROLS.
DYNO_CONTROLS = {"Copy table": (910, 626, 110, 24)}

MEASURED = "Measured curves"
# Controls of the Measured curves window (its height fixed, its width that of the screen's
# room), as CONTROLS: the baseline of the % differences at the
# speed points, and the box of the tick that shows them on the chart.
MEASURED_CONTROLS = {"baseline": (196, 14, 200, 22), "labels": (410, 14, 16, 20)}

CAR = "Car"
CAR_SIZE = (1180, 660)
# Corner n's controls (n = 0..3 for LF, RF, LR, RR) lie 292 pixels right of corner 0's.
CAR_CONTROLS = {"Plot all four": (232, 626, 110, 24), "Set-up sheet": (348, 626, 110, 24),
                "name": (54, 594, 260, 22), "track": (522, 594, 260, 22)}
for _n in range(4):
    CAR_CONTROLS[f"frommain{_n}"] = (12 + 292 * _n, 443, 112, 24)
    CAR_CONTROLS[f"sprung{_n}"] = (164 + 292 * _n, 417, 80, 22)
    CAR_CONTROLS[f"unsprung{_n}"] = (164 + 292 * _n, 391, 80, 22)
SHEET = "Set-up sheet"


class Session:
    def __init__(self, args):
        self.args = args
        self.shots = os.path.abspath(args.shots)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.tmp = tempfile.mkdtemp(prefix="kelmodex-e2e-")
        # A fresh copy of the working folder, and a home of its own (the print
        # dialog suggests its PDF there).
        self.work = os.path.join(self.tmp, "work")
        shutil.copytree(args.data, self.work)
        self.curves = os.path.join(self.work, "data")
        # A valve library where older versions kept it, among the damper files: the
        # program moves it to its own folder at start-up.
        self.library_fixture = os.path.join(HERE, "fixtures", "valve_library.mat")
        shutil.copy(self.library_fixture, os.path.join(self.curves, "valve_library.mat"))
        self.library = os.path.join(self.work, "library", "valve_library.mat")
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(self.home)
        self.x = Display()
        self.step_no = 0
        self.step_name = "start"
        self.proc = None
        self.log = open(os.path.join(self.shots, "program.log"), "w")

    # --- reporting -------------------------------------------------------------

    def shot(self, suffix=""):
        name = f"{self.step_no:02d}_{self.step_name}{suffix}.png"
        return self.x.shot(os.path.join(self.shots, name))

    def fail(self, expected):
        path = self.shot("_FAILED")
        raise StepFailed(f"step {self.step_no} ({self.step_name}): {expected}; screenshot {path}")

    def step(self, name):
        self.step_no += 1
        self.step_name = name
        print(f"step {self.step_no}: {name}", flush=True)

    def done(self):
        """Closes a step: no message box is open, the program still runs, and
        the screen is kept."""
        self.check_running()
        if self.x.windows("kelmodex"):
            self.fail("no message box (the program reported an error)")
        self.shot()

    def check_running(self):
        if self.proc.poll() is not None:
            self.fail(f"the program running, but it ended with status {self.proc.returncode}"
                      f" (its output: {self.log.name})")

    # --- windows and controls -------------------------------------------------

    def window(self, title, size=None):
        def find():
            for w in self.x.windows(title):
                if size is None or self.x.geometry(w)[2:] == size:
                    return w
            return None
        try:
            return wait_for(f"the window '{title}'", find, 20)
        except StepFailed:
            self.fail(f"the window '{title}' to open within 20 s")

    def shot_failed(self):
        return self.shot("_FAILED")

    def wait_window_gone(self, title, what):
        wait_for(f"the window '{title}' to close ({what})", lambda: not self.x.windows(title),
                 20, self.shot_failed)

    def at(self, control, window=None, controls=CONTROLS):
        left, bottom, width, height = controls[control]
        x, y, _, h = self.x.geometry(self.main if window is None else window)
        return x + left - 1 + width // 2, y + h - (bottom - 1) - height + height // 2

    def click(self, control):
        self.check_running()
        # Other windows (the turn windows, the shim stack card) may lie over
        # the main window: brought to the front first, as a user would.
        self.x.run("xdotool", "windowraise", str(self.main))
        self.x.click(*self.at(control))

    def type_into(self, control, text):
        self.click(control)
        self.x.keys("ctrl+a")
        self.x.type(text)

    def choose(self, popup, item):
        """Opens a pop-up menu and picks its item number `item` (from 1) by keyboard."""
        before = set(self.visible())
        self.click(popup)
        wait_for(f"the list of the pop-up {popup} to open",
                 lambda: set(self.visible()) - before, 10, self.shot_failed)
        self.x.keys("Home", *(["Down"] * (item - 1)), "Return")
        wait_for(f"the list of the pop-up {popup} to close",
                 lambda: not (set(self.visible()) - before), 10, self.shot_failed)

    def chart_menu(self, entry):
        """Opens the chart's right-button menu in the middle of the chart and
        picks `entry` by keyboard (Down from no entry chosen reaches the first)."""
        self.check_running()
        self.x.run("xdotool", "windowraise", str(self.chart))
        x, y, w, h = self.x.geometry(self.chart)
        before = set(self.visible())
        self.x.click(x + w // 2, y + h // 2, button=3)
        wait_for("the chart's right-button menu to open", lambda: set(self.visible()) - before,
                 10, self.shot_failed)
        self.x.keys(*(["Down"] * (CHART_MENU.index(entry) + 1)), "Return")

    def preview_wheel_and_back(self):
        """One wheel notch over the LSC pop-up steps its click without opening the list and
        moves the dashed preview; the click sweep opens from the chart menu; Back (chart menu)
        puts the last plotted set-up back and the preview with it."""
        before = self.chart_view()
        self.x.run("xdotool", "windowraise", str(self.main))
        opened = set(self.visible())
        x, y = self.at("LSC")
        self.x.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "5")
        stepped = self.expect_chart_change(before, "a wheel step on LSC moves the preview")
        if set(self.visible()) - opened:
            self.fail("the LSC list to stay closed while the wheel steps it")
        self.shot("_preview")
        if CLICK_SWEEP in CHART_MENU:
            self.chart_menu(CLICK_SWEEP)
            sweep = self.window("Click sweep")
            self.shot("_click_sweep")
            self.x.run("xdotool", "windowclose", str(sweep), check=False)
            self.wait_window_gone("Click sweep", "closed")
        else:
            print("  (no Click sweep entry in this build's chart menu: skipped)", flush=True)
        self.chart_menu("Back\tAlt+Left")
        self.expect_chart_change(stepped, "Back puts the plotted set-up back")

    def visible(self):
        out = self.x.run("xdotool", "search", "--onlyvisible", "--name", ".*", check=False)
        return [int(w) for w in out.split()]

    def chart_shot(self):
        path = os.path.join(self.tmp, f"chart_{time.monotonic_ns()}.png")
        return self.x.shot(path, self.chart)

    def expect_chart_change(self, before, what):
        """Waits until the chart window looks different from `before`."""
        def changed():
            now = self.chart_shot()
            return now if pixels_differ(before, now) != 0 else None
        try:
            return wait_for(what, changed, 15)
        except CompareFailed as e:
            self.fail(f"two pictures of the chart to compare ({what}): {e}")
        except StepFailed:
            self.fail(f"the chart to change: {what}")

    def chart_view(self):
        """The chart window brought to the front (the newer windows open beside
        it but may overlap it), once it has drawn itself: two shots in a row
        alike."""
        self.x.run("xdotool", "windowraise", str(self.chart))
        last = [None]

        def settled():
            now = self.chart_shot()
            same = last[0] is not None and pixels_differ(last[0], now) == 0
            last[0] = now
            return now if same else None
        try:
            return wait_for("the chart to settle after being raised", settled, 15,
                            self.shot_failed)
        except CompareFailed as e:
            self.fail(f"two pictures of the chart to compare (settling): {e}")

    def expect_chart_view_change(self, before, what):
        """As expect_chart_change, with the chart raised over the other windows."""
        def changed():
            now = self.chart_view()
            return now if pixels_differ(before, now) != 0 else None
        try:
            return wait_for(what, changed, 15)
        except CompareFailed as e:
            self.fail(f"two pictures of the chart to compare ({what}): {e}")
        except StepFailed:
            self.fail(f"the chart to change: {what}")

    def expect_drawn(self, window, title):
        """The window shows something: its picture holds more than a few colours
        (a window not drawn is one plain colour)."""
        def drawn():
            path = self.x.shot(os.path.join(self.tmp, f"window_{time.monotonic_ns()}.png"), window)
            colours = self.x.run("identify", "-format", "%k", path, check=False).strip()
            return int(colours) if colours.isdigit() and int(colours) > 8 else None
        try:
            wait_for(f"the window '{title}' drawn", drawn, 15)
        except StepFailed:
            self.fail(f"the window '{title}' to show its controls (its picture is blank)")

    def copy_table(self, numbers):
        """Copy table puts the table on the clipboard: a header line and a row
        per curve and branch, tab-separated, every line as many cells."""
        self.x.run("xdotool", "windowraise", str(numbers))
        left, top, width, height = COPY_TABLE
        x, y, _, _ = self.x.geometry(numbers)
        self.x.click(x + left - 1 + width // 2, y + top + height // 2)

        def clipboard():
            text = self.x.run("xclip", "-o", "-selection", "clipboard", check=False)
            return text if text.strip() else None
        try:
            text = wait_for("the clipboard to hold the table", clipboard, 15)
        except StepFailed:
            self.fail("Copy table to put the table on the clipboard (xclip -o read nothing)")
        lines = text.rstrip("\n").split("\n")
        header = lines[0].split("\t")
        if header[:4] != ["Curve", "Identification", "Branch", "Shown"] or header[-1] != "Note":
            self.fail(f"the copied table's first line to be its tab-separated header, got "
                      f"'{lines[0]}'")
        if len(lines) < 2:
            self.fail(f"the copied table to hold a row per curve shown, got only:\n{text}")
        ragged = [line for line in lines[1:] if len(line.split("\t")) != len(header)]
        if ragged:
            self.fail(f"every row of the copied table to have the header's {len(header)} cells; "
                      f"these differ:\n" + "\n".join(ragged))
        print(f"  Copy table: {len(lines) - 1} rows of {len(header)} cells", flush=True)

    def plot(self, what):
        before = self.chart_shot()
        self.click("Plot")
        return self.expect_chart_change(before, f"Plot draws {what}")

    def file_dialog(self, button, title, path):
        self.click(button)
        dialog = self.window(title)
        # Qt's own file dialog starts with the file name box focused: a whole
        # path typed there and Enter chooses it.
        self.x.run("xdotool", "windowfocus", "--sync", str(dialog), check=False)
        self.x.type(path)
        self.x.keys("Return")
        self.wait_window_gone(title, f"{path} chosen with Enter")

    def cli(self, *args):
        r = subprocess.run([self.args.cli, *args], capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            self.fail(f"kelmodex-cli {' '.join(args)} to succeed, it said: {r.stderr.strip()}")
        return r.stdout

    # --- the scenario ---------------------------------------------------------

    def run(self):
        env = dict(self.x.env, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "xdg"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"), LC_ALL="C.UTF-8")
        env.pop("XDG_CURRENT_DESKTOP", None)
        self.step("start")
        self.proc = subprocess.Popen([os.path.abspath(self.args.program)], cwd=self.work, env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.main = self.window(MAIN, MAIN_SIZE)
        self.chart = self.window(CHART)
        self.done()
        if os.path.exists(os.path.join(self.curves, "valve_library.mat")):
            self.fail("the valve library moved out of the damper folder at start-up")
        if not self.same_file(self.library, self.library_fixture):
            self.fail(f"the valve library moved, unchanged, to {self.library}")

        self.step("plot_three_setups")
        self.choose("CompressionValve", 3)
        self.choose("LSC", 11)
        self.plot("set-up 1 (compression valve 3, LSC item 11)")
        self.choose("ReboundValve", 5)
        self.choose("HSR", 21)
        self.type_into("piston", "46")
        self.plot("set-up 2 (rebound valve 5, HSR item 21, piston 46)")
        self.choose("CompressionValve", 7)
        self.choose("HSC", 16)
        self.choose("LSR", 31)
        self.type_into("motionratio", "0.8")
        us_chart = self.plot("set-up 3 (compression valve 7, HSC 16, LSR 31, motion ratio 0.8)")
        self.done()

        self.step("metric_and_back")
        self.click("Metric")
        si_chart = self.expect_chart_change(us_chart, "Metric redraws the chart in SI units")
        self.shot("_metric")
        self.click("Imperial")
        self.expect_chart_change(si_chart, "Imperial redraws the chart in US units")
        self.done()

        self.step("lsc_scan_and_linear")
        before = self.chart_shot()
        self.click("LSC scan")
        scanned = self.expect_chart_change(before, "the LSC scan draws its curves")
        self.type_into("slope", "40")
        self.click("Linear")
        self.expect_chart_change(scanned, "Linear draws the reference line")
        self.done()

        self.step("update_and_export_curve_2")
        export_file = os.path.join(self.curves, "export.txt")
        with open(export_file, "rb") as f:
            export_before = f.read()
        self.type_into("externalshaft", "14")
        self.choose("LSC", 6)
        self.type_into("curveselect", "2")
        before = self.chart_shot()
        self.click("Update #")
        self.expect_chart_change(before, "Update # redraws curve 2 with the set-up shown")
        self.type_into("plotindex", "2")
        self.click("Export #")

        def exported():
            with open(export_file, "rb") as f:
                data = f.read()
            return data if len(data) > len(export_before) else None
        try:
            export_after = wait_for("export.txt to grow", exported, 15)
        except StepFailed:
            self.fail("Export # 2 to append a block to data/export.txt")
        self.done()

        self.step("save_change_load_plot")
        saved = os.path.join(self.curves, "e2e_setup.mat")
        self.file_dialog("Save", "Save As...", saved)
        wait_for("the saved file", lambda: os.path.isfile(saved), 10, self.shot_failed)
        self.shot("_saved")
        # Every control of the set-up changed, then the file loaded back.
        for popup, item in (("CompressionValve", 1), ("ReboundValve", 2), ("LSC", 30),
                            ("LSR", 2), ("HSC", 2), ("HSR", 35)):
            self.choose(popup, item)
        for box, text in (("internalshaft", "10"), ("externalshaft", "9"), ("piston", "36"),
                          ("motionratio", "1.3")):
            self.type_into(box, text)
        self.shot("_changed")
        self.file_dialog("Load", "Select a Damper File...", saved)
        self.check_running()
        self.plot("the loaded set-up")
        # What the windows show now, saved again, is what was saved before.
        reloaded = os.path.join(self.curves, "e2e_reloaded.mat")
        self.file_dialog("Save", "Save As...", reloaded)
        wait_for("the second saved file", lambda: os.path.isfile(reloaded), 10, self.shot_failed)
        self.done()

        self.step("save_under_every_offered_name")
        saved, reloaded = self.save_under_every_offered_name(saved, reloaded)
        self.done()

        self.step("import_and_dyno_with_hold")
        self.click("holdimport")
        before = self.chart_shot()
        self.file_dialog("Import", "Select an Import File...", "import_sample.txt")
        imported = self.expect_chart_change(before, "Import draws the text curve")
        self.click("holdroehrig")
        self.file_dialog("Roehrig", "Select a Damper File...", "roehrig_sample.txt")
        self.expect_chart_change(imported, "Roehrig draws the dynamometer curve")
        self.done()

        self.step("dyno_run")
        self.dyno_run()
        self.done()

        self.step("speed_point_differences")
        self.speed_point_differences()
        self.done()

        self.step("balance_and_shim_stacks")
        before = set(self.visible())
        self.click("Balance")
        wait_for("the two turn windows", lambda: len(set(self.visible()) - before) >= 2, 20,
                 self.shot_failed)
        self.click("Setting")
        self.window("Shim Stacks")
        self.done()

        self.step("print_to_pdf")
        pdf = os.path.join(self.home, "print.pdf")
        self.click("Print")
        dialog = self.window("Print")
        self.x.run("xdotool", "windowfocus", "--sync", str(dialog), check=False)
        self.shot("_dialog")
        self.print_to_file(dialog, pdf)
        self.wait_window_gone("Print", "Print pressed")
        try:
            wait_for("the PDF", lambda: os.path.isfile(pdf) and os.path.getsize(pdf) > 0, 20)
        except StepFailed:
            self.fail(f"the print dialog to write {pdf}")
        self.done()

        self.step("curve_numbers")
        self.chart_menu("Curve numbers\u2026")
        numbers = self.window(NUMBERS)
        self.expect_drawn(numbers, NUMBERS)
        self.copy_table(numbers)
        self.done()

        self.step("stack_designer")
        before = self.chart_view()
        self.chart_menu("Shim stack designer\u2026")
        designer = self.window(DESIGNER, DESIGNER_SIZE)
        self.expect_drawn(designer, DESIGNER)
        opened = self.expect_chart_view_change(
            before, "the designer draws its stack's predicted curve (dashed) on the chart")
        # Its boxes act as they are typed in: a thicker first shim stiffens the stack.
        self.x.run("xdotool", "windowraise", str(designer))
        self.x.click(*self.at("thickness1", designer, DESIGNER_CONTROLS))
        self.x.keys("ctrl+a")
        self.x.type("0.5")
        self.shot("_typed")
        edited = self.expect_chart_view_change(
            opened, "a first shim 0.5 mm thick typed in the designer redraws its dashed curve")
        self.x.run("xdotool", "windowraise", str(designer))
        self.x.click(*self.at("Plot this stack", designer, DESIGNER_CONTROLS))
        self.expect_chart_view_change(edited, "Plot this stack plots the stack as the next curve")
        self.done()

        self.step("track_data")
        log = os.path.join(self.curves, TRACK_LOG)
        if not os.path.exists(log):
            self.fail(f"the sample log {TRACK_LOG} in the data folder")
        before = self.chart_view()
        self.chart_menu("Track data\u2026")
        track = self.window(TRACK, TRACK_SIZE)
        self.expect_drawn(track, TRACK)
        opened = self.x.shot(os.path.join(self.tmp, "track_empty.png"), track)
        self.x.run("xdotool", "windowraise", str(track))
        self.x.click(*self.at("Open log", track, TRACK_CONTROLS))
        dialog = self.window(TRACK_DIALOG)
        self.x.run("xdotool", "windowfocus", "--sync", str(dialog), check=False)
        self.x.type(log)
        self.x.keys("Return")
        self.wait_window_gone(TRACK_DIALOG, f"{log} chosen with Enter")

        def histograms():
            now = self.x.shot(os.path.join(self.tmp, f"track_{time.monotonic_ns()}.png"), track)
            return now if pixels_differ(opened, now) != 0 else None
        try:
            wait_for("the Track data window to draw the log's histograms", histograms, 15)
        except (StepFailed, CompareFailed):
            self.fail("the Track data window to show the log's four histograms")
        self.shot("_log")
        # Its Show on chart tick draws the chosen corner's histogram behind the curves.
        self.x.run("xdotool", "windowraise", str(track))
        self.x.click(*self.at("Show on chart", track, TRACK_CONTROLS))
        self.expect_chart_view_change(before, "Show on chart draws the histogram on the chart")
        self.done()

        self.step("car")
        sheet_pdf = self.car(pdf)
        pdf = os.path.join(self.home, "chart_print.pdf")
        self.done()

        self.step("preview_wheel_and_back")
        self.preview_wheel_and_back()
        self.done()

        self.step("exit")
        self.click("EXIT")
        clicked = time.monotonic()
        try:
            status = self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.fail("the program to end within 5 s of EXIT")
        ended = time.monotonic() - clicked
        self.shot()
        if status != 0:
            self.fail(f"exit status 0 after EXIT, got {status} (output: {self.log.name})")
        print(f"  ended {ended:.2f} s after EXIT", flush=True)

        self.step("check_files")
        self.check_export(export_before, export_after, saved)
        self.check_saved(saved, reloaded)
        self.check_pdf(pdf)
        self.check_pdf(sheet_pdf)

    def dyno_run(self):
        """Dyno run… reads the sample raw run beside the Roehrig curve: the Dyno runs window
        opens with its loops, the run's curve joins the chart, and the window's copied table
        holds the numbers kelmodex-cli dyno-run prints for the same file."""
        sample = os.path.join(self.curves, DYNO_SAMPLE)
        if not os.path.exists(sample):
            self.fail(f"the sample raw run {DYNO_SAMPLE} in the data folder")
        before = self.chart_shot()
        self.file_dialog("Dyno run", DYNO_DIALOG, sample)
        dyno = self.window(DYNO, DYNO_SIZE)
        self.expect_drawn(dyno, DYNO)
        self.expect_chart_change(before, "Dyno run… adds the run's peak-velocity curve")
        self.x.shot(os.path.join(self.shots, "dyno_runs.png"), dyno)

        self.x.run("xdotool", "windowraise", str(dyno))
        self.x.click(*self.at("Copy table", dyno, DYNO_CONTROLS))

        def clipboard():
            text = self.x.run("xclip", "-o", "-selection", "clipboard", check=False)
            return text if text.startswith("Speed") else None
        try:
            text = wait_for("the clipboard to hold the run's table", clipboard, 15)
        except StepFailed:
            self.fail("Copy table in the Dyno runs window to put the table on the clipboard")
        lines = text.rstrip("\n").split("\n")
        header = lines[0].split("\t")
        units = "si" if "(m/s)" in header[1] else "us"
        cols = {name.split(" (")[0]: i for i, name in enumerate(header)}
        cli = [line.split("\t") for line in self.cli("dyno-run", sample, "--units", units)
               .splitlines() if line.startswith("speed\t")]
        if len(cli) != len(lines) - 1:
            self.fail(f"the window's table to hold the {len(cli)} speeds kelmodex-cli finds, "
                      f"got:\n{text}")
        for row, want in zip(lines[1:], cli):
            cells = row.split("\t")
            for name, k in (("Peak velocity", 1), ("Compression force", 2),
                            ("Rebound force", 3), ("Energy", 4)):
                got, expected = float(cells[cols[name]]), float(want[k])
                if abs(got - expected) > 1e-9 * max(1.0, abs(expected)):
                    self.fail(f"the window's {name} {got} to be kelmodex-cli's {expected} "
                              f"(speed {cells[0]})")
        print(f"  Dyno runs: {len(cli)} speeds as kelmodex-cli gives them ({units})", flush=True)

    def speed_point_differences(self):
        """The imported curve, the Roehrig curve and the raw run are three measured curves on the
        chart: Measured curves… shows them, a baseline is chosen and its tick puts each curve's %
        difference at the speed points on the chart."""
        before = self.chart_view()
        self.chart_menu("Measured curves\u2026")
        measured = self.window(MEASURED)
        self.expect_drawn(measured, MEASURED)
        self.x.run("xdotool", "windowraise", str(measured))
        shown = set(self.visible())
        self.x.click(*self.at("baseline", measured, MEASURED_CONTROLS))
        wait_for("the list of the baseline pop-up to open",
                 lambda: set(self.visible()) - shown, 10, self.shot_failed)
        # The first curve after "None".
        self.x.keys("Home", "Down", "Return")
        wait_for("the list of the baseline pop-up to close",
                 lambda: not (set(self.visible()) - shown), 10, self.shot_failed)
        self.x.run("xdotool", "windowraise", str(measured))
        self.x.click(*self.at("labels", measured, MEASURED_CONTROLS))
        self.expect_chart_view_change(
            before, "the % differences at the speed points appear on the chart")
        self.x.shot(os.path.join(self.shots, "measured_window.png"), measured)
        self.x.run("xdotool", "windowraise", str(self.chart))
        time.sleep(0.5)
        self.x.shot(os.path.join(self.shots, "chart_measured_labels.png"), self.chart)

    def car(self, printed):
        """Opens Car… from the chart menu, fills the corners from the main window, types their
        masses, plots all four and prints the set-up sheet. The chart's print (printed) moves
        aside first, as the print dialog writes the same file name again; returns the sheet's
        PDF."""
        os.replace(printed, os.path.join(self.home, "chart_print.pdf"))
        self.chart_menu("Car\u2026")
        car = self.window(CAR, CAR_SIZE)
        self.expect_drawn(car, CAR)

        def in_car(control, text=None):
            self.x.run("xdotool", "windowraise", str(car))
            self.x.click(*self.at(control, car, CAR_CONTROLS))
            if text is not None:
                self.x.keys("ctrl+a")
                self.x.type(text)
                self.x.keys("Return")
        in_car("name", "Test car")
        in_car("track", "Knutstorp")
        for n in range(4):
            # The front corners at one motion ratio, the rear at another.
            self.type_into("motionratio", "0.6" if n < 2 else "0.55")
            in_car(f"frommain{n}")
            in_car(f"sprung{n}", str(560 + 10 * n))  # lb
            in_car(f"unsprung{n}", "88")
        self.shot("_filled")
        before = self.chart_view()
        in_car("Plot all four")
        self.expect_chart_view_change(before, "Plot all four draws the four corners' curves")
        self.x.run("xdotool", "windowraise", str(car))
        self.shot("_plotted")
        self.x.shot(os.path.join(self.shots, "car_window.png"), car)
        in_car("Set-up sheet")
        dialog = self.window("Print")
        self.x.run("xdotool", "windowfocus", "--sync", str(dialog), check=False)
        self.print_to_file(dialog, printed)
        self.wait_window_gone("Print", "Print pressed")
        try:
            wait_for("the set-up sheet's PDF",
                     lambda: os.path.isfile(printed) and os.path.getsize(printed) > 0, 20)
        except StepFailed:
            self.fail(f"the print dialog to write the set-up sheet to {printed}")
        sheet = self.window(SHEET)
        self.expect_drawn(sheet, SHEET)
        self.x.shot(os.path.join(self.shots, "setup_sheet_window.png"), sheet)
        sheet_pdf = os.path.join(self.home, "setup_sheet.pdf")
        os.replace(printed, sheet_pdf)
        shutil.copy(sheet_pdf, os.path.join(self.shots, "setup_sheet.pdf"))
        return sheet_pdf

    @staticmethod
    def same_file(a, b):
        try:
            with open(a, "rb") as fa, open(b, "rb") as fb:
                return fa.read() == fb.read()
        except OSError:
            return False

    def save_as(self, path, exists):
        """Save under `path` in the Save dialog; a file that exists is replaced
        when the dialog asks (Yes)."""
        self.click("Save")
        dialog = self.window("Save As...")
        self.x.run("xdotool", "windowfocus", "--sync", str(dialog), check=False)
        self.x.type(path)
        self.x.keys("Return")
        if exists:
            # The dialog asks whether to replace the file, in a box of its own title.
            wait_for(f"the dialog to ask whether to replace {path}",
                     lambda: len(self.x.windows("Save As...")) >= 2, 10, self.shot_failed)
            self.x.keys("alt+y")
        self.wait_window_gone("Save As...", f"{path} chosen with Enter")

    def save_under_every_offered_name(self, saved, reloaded):
        """A damper file saved under every name the Save dialog offers in the
        damper folder (and under the library's own name) never replaces the
        valve library, and the library still loads. Returns where the two
        files the last step checks are kept."""
        keep = []
        for f in (saved, reloaded):
            keep.append(os.path.join(self.tmp, os.path.basename(f)))
            shutil.copy(f, keep[-1])
        # A set-up that selects a saved valve (the last item), saved outside the damper folder.
        chosen = os.path.join(self.tmp, "e2e_saved_valve.mat")
        self.click("CompressionValve")
        self.x.keys("End", "Return")
        self.save_as(chosen, False)
        wait_for("the set-up with a saved valve", lambda: os.path.isfile(chosen), 10,
                 self.shot_failed)
        self.choose("CompressionValve", 7)
        library_before = open(self.library, "rb").read()
        offered = sorted(n for n in os.listdir(self.curves) if n.lower().endswith(".mat"))
        names = offered + ([] if "valve_library.mat" in offered else ["valve_library.mat"])
        for name in names:
            path = os.path.join(self.curves, name)
            exists = os.path.exists(path)
            before = open(path, "rb").read() if exists else None
            self.save_as(path, exists)
            if name == "valve_library.mat":
                box = wait_for("Save to refuse the library's name with a message",
                               lambda: self.x.windows("kelmodex"), 10, self.shot_failed)
                self.shot("_refused")
                self.x.run("xdotool", "windowfocus", "--sync", str(box[0]), check=False)
                self.x.keys("Return")
                self.wait_window_gone("kelmodex", "the message read")
                if os.path.exists(path):
                    self.fail(f"no file saved under the library's name {path}")
            else:
                wait_for(f"{name} replaced by the damper",
                         lambda: os.path.isfile(path) and open(path, "rb").read() != before,
                         10, self.shot_failed)
                self.check_running()
                if self.x.windows("kelmodex"):
                    self.fail(f"saving over the damper file {name} without a message")
        if open(self.library, "rb").read() != library_before:
            self.fail(f"the valve library {self.library} unchanged by the saves")
        r = subprocess.run([self.args.cli, "load", chosen, "--data", self.work],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stderr or "csavedvalve\tSoft B\n" not in r.stdout:
            self.fail("the valve library to load after the saves, and the set-up to name its "
                      f"valve 'Soft B'; kelmodex-cli load said (status {r.returncode}):\n"
                      f"{r.stdout}{r.stderr}")
        print(f"  saved under {len(names)} names: {', '.join(names)}", flush=True)
        return keep[0], keep[1]

    def print_to_file(self, dialog, pdf):
        """Qt's print dialog: with no printer installed it prints to a PDF
        file, print.pdf in the home folder (or the current folder when that
        lies in the home folder), the name shown in its output file box.
        Enter presses its Print button."""
        del dialog, pdf
        self.x.keys("Return")

    def check_export(self, before, after, saved):
        if not after.startswith(before):
            self.fail("export.txt to keep what it held and gain a block at its end")
        block = after[len(before):].decode()
        expected = self.cli("curve", "--damper", saved, "--data", self.work, "--units", "us",
                            "--format", "export")
        # The header line starts with the curve number: 2 in export.txt, the
        # file's own slot for kelmodex-cli; everything else is the same.
        def numbered(text):
            lines = text.strip().splitlines()
            head = lines[0].split(None, 1) if lines else []
            return (head[0] if head else "", [" ".join(l.split()) for l in lines[1:]],
                    head[1] if len(head) > 1 else "")
        got_number, got_rows, got_head = numbered(block)
        _, want_rows, want_head = numbered(expected)
        if got_number != "2":
            self.fail(f"the exported block to be curve 2, its header says '{got_number}'")
        if got_rows != want_rows or got_head != want_head:
            self.fail("the block Export # 2 appended to equal kelmodex-cli curve --format export "
                      f"of the saved set-up;\n--- export.txt gained:\n{block}\n--- kelmodex-cli:\n"
                      f"{expected}")

    def check_saved(self, saved, reloaded):
        first = self.cli("load", saved, "--data", self.work)
        values = dict(line.split("\t", 1) for line in first.splitlines() if "\t" in line)
        # What was chosen and typed before Save: pop-up item numbers and box texts.
        typed = {"cvalvevalue": "7", "cbleedvalue": "6", "chighvalue": "16",
                 "rvalvevalue": "5", "rbleedvalue": "31", "rhighvalue": "21",
                 "mrstr": "0.8", "internalstr": "12", "externalstr": "14", "pistonstr": "46"}
        wrong = {k: values.get(k) for k, v in typed.items() if values.get(k) != v}
        if wrong:
            self.fail(f"the saved file to hold the values chosen and typed {typed}; these "
                      f"differ: {wrong}; kelmodex-cli load printed:\n{first}")
        second = self.cli("load", reloaded, "--data", self.work)
        if first != second:
            self.fail("the set-up loaded back and saved again to equal the saved one;\n--- saved:\n"
                      f"{first}\n--- after Load:\n{second}")

    def check_pdf(self, pdf):
        r = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=30)
        info = dict(line.split(":", 1) for line in r.stdout.splitlines() if ":" in line)
        pages = info.get("Pages", "").strip()
        size = info.get("Page size", "").strip()
        if pages != "1":
            self.fail(f"the PDF {pdf} to have one page, pdfinfo says {pages or r.stderr}")
        try:
            w, h = (float(v) for v in size.split()[0:3:2])
        except ValueError:
            self.fail(f"a page size from pdfinfo, got '{size}'")
        if not (abs(w - 841.89) < 2 and abs(h - 595.28) < 2):
            self.fail(f"one landscape A4 page (841.89 x 595.28 pts), pdfinfo says '{size}'")

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.x.close()
        self.log.close()
        if not os.environ.get("KELMODEX_E2E_KEEP"):
            shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--cli", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--shots", required=True)
    args = p.parse_args()
    require_tools("Xvfb", "xdotool", "import", "compare", "identify", "pdfinfo", "xclip")
    started = time.monotonic()
    session = Session(args)
    try:
        session.run()
    except StepFailed as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        session.close()
    print(f"e2e scenario passed in {time.monotonic() - started:.1f} s; screenshots in "
          f"{session.shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
