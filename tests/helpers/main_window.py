"""The program on an X server, driven through its main window: where its
controls are, and what a user does with them."""

import re
import subprocess
import tempfile
import time

import pytest

from common import wait_for
from display import SCREEN_HEIGHT, SCREEN_WIDTH

# The designed place of the main window's client area on the screen and its
# size; without a window manager the window has no frame and sits there.
MAIN_WINDOW_ORIGIN = (90, 82)
MAIN_WINDOW_SIZE = (737, 494)
DESIGNED_CAPTION = "Kestle B & V Tool  for Tarnwick Version 1.8.1"

# Control places in the main window's client area: (left, top, width, height).
INFO_BOX = (121, 21)
CONTROLS = {
    "SaveResults": (16, 8, 23, 22),
    "PrintResults": (48, 8, 23, 22),
    "About": (80, 8, 23, 22),
    "Insight": (112, 8, 23, 22),
    "ValidEdit": (16, 104) + INFO_BOX,
    "Validate": (40, 136, 75, 25),
    "Benchmark": (40, 216, 75, 25),
    "AlignCheckEdit": (16, 280) + INFO_BOX,
    "AlignCheck": (40, 312, 75, 25),
    "FunctionSelection": (160, 56, 161, 361),
    "Report": (328, 56, 273, 361),
    "Clear": (328, 424, 89, 41),
    "ValidateAll": (424, 424, 81, 41),
    "BenchmarkAll": (512, 423, 89, 42),
    "MaxSpreadEdit": (608, 112) + INFO_BOX,
    "SpreadTest": (632, 360, 75, 25),
    "BenchTest": (632, 392, 75, 25),
    "Close": (648, 440, 75, 25),
}

GREEN, YELLOW, RED, BLUE = (0, 128, 0), (255, 255, 0), (255, 0, 0), (0, 0, 255)


def radio_item_center(index):
    """Centre of the label of candidate `index` in the one-column radio group.

    The items share the inside of the group's frame evenly: 339 px (below
    the caption and the frame's top line, above its bottom line) over 24
    items gives 14 px per item, the first one 20 px below the group's top edge.
    """
    left, top, _, _ = CONTROLS["FunctionSelection"]
    item_height, first_item_top = 14, 20
    return left + 24, top + first_item_top + item_height * index + item_height // 2


def center(control):
    left, top, width, height = CONTROLS[control]
    return left + width // 2, top + height // 2


class Program:
    """The program running on an X server, seen through its main window."""

    def __init__(self, x_server, children, executable, args=(), cwd=None, env=None, launcher=()):
        self.x = x_server
        # A file, not a pipe: a pipe that nobody reads would stall a talkative program.
        with tempfile.NamedTemporaryFile(dir=x_server.folder, prefix="program-", suffix=".out",
                                         delete=False) as output:
            self.output_file = output.name
            self.process = children.spawn([*launcher, executable, *args],
                                          cwd=cwd or x_server.folder, env=env or x_server.env(),
                                          stdout=output, stderr=subprocess.STDOUT)
        self.window = None

    def wait_for_main_window(self, timeout=30):
        def found():
            assert self.process.poll() is None, \
                f"the program ended early with code {self.process.returncode}: {self.output()}"
            windows = self.x.visible_windows("^" + re.escape(DESIGNED_CAPTION), self.process.pid)
            return windows[0] if windows else None
        self.window = wait_for(found, timeout, "the main window")
        # The first paint follows the map; wait until two shots agree.
        self.stable_screenshot()
        return self.window

    def output(self):
        with open(self.output_file, "rb") as output:
            return output.read().decode(errors="replace")

    def origin(self):
        left, top, _, _ = self.x.window_geometry(self.window)
        return left, top

    def screen_point(self, x, y):
        left, top = self.origin()
        return left + x, top + y

    def click_at(self, x, y):
        sx, sy = self.screen_point(x, y)
        # A synchronous move waits for motion, so start one pixel off.
        self.x.xdotool("mousemove", sx + 1, sy + 1, "mousemove", "--sync", sx, sy, "click", 1)

    def click(self, control):
        self.click_at(*center(control))

    def select_candidate(self, index):
        self.click_at(*radio_item_center(index))

    def benchmark(self, index):
        """Selects candidate `index`, runs Benchmark and returns the settled window."""
        self.select_candidate(index)
        before = self.screenshot()
        self.click("Benchmark")
        self.wait_for_region_change("Report", before, timeout=120)
        self.park_mouse()
        return self.stable_screenshot()

    def park_mouse(self):
        """Moves the pointer off every control, so no hover look changes a shot."""
        x, y = SCREEN_WIDTH - 5, SCREEN_HEIGHT - 5
        self.x.xdotool("mousemove", x - 1, y - 1, "mousemove", "--sync", x, y)

    def screenshot(self):
        return self.x.screenshot(self.window)

    def stable_screenshot(self, timeout=20):
        last = [None]

        def settled():
            shot = self.screenshot()
            same = last[0] is not None and shot.pixels == last[0].pixels
            last[0] = shot
            return shot if same else None
        return wait_for(settled, timeout, "the window to stop changing", interval=0.2)

    def box_colour(self, control, shot=None, near_left=False):
        """The background colour of an info box, read right of any text, or
        near its left edge for a box that never holds text (a dialog centred
        on the window covers its right part)."""
        left, top, width, height = CONTROLS[control]
        x = left + 6 if near_left else left + width - 8
        return (shot or self.screenshot()).pixel(x, top + height // 2)

    def wait_for_box_colour(self, control, colour, timeout):
        return wait_for(lambda: self.box_colour(control) == colour, timeout,
                        f"{control} to turn {colour}", interval=0.25)

    def wait_for_region_change(self, control, before, timeout):
        region = CONTROLS[control]
        return wait_for(lambda: self.screenshot().region(*region) != before.region(*region),
                        timeout, f"{control} to change", interval=0.25)

    def new_window(self, known=(), timeout=60):
        """Waits for a visible window of the program that is not the main one."""
        def found():
            assert self.process.poll() is None, "the program ended while a window was awaited"
            # A tooltip is a window too, but one without a name.
            windows = [w for w in self.x.visible_windows(".*", self.process.pid)
                       if w != self.window and w not in known and self.x.window_name(w)]
            return windows[0] if windows else None
        return wait_for(found, timeout, "a new window of the program", interval=0.2)

    def wait_window_gone(self, window, timeout=20):
        wait_for(lambda: window not in self.x.visible_windows(".*", self.process.pid),
                 timeout, f"window {window} to close")

    def save_report(self, path=None, timeout=60, replace=None, known=()):
        """Saves the report through the save dialog; without a path takes the
        proposed name with Enter. `replace` answers the question that comes
        when the file exists: True replaces it, False declines and cancels.
        `known`: other windows of the program that are open meanwhile."""
        self.click("SaveResults")
        dialog = self.new_window(known=known, timeout=timeout)
        self.x.focus(dialog)
        time.sleep(0.3)
        if path is not None:
            self.x.key("ctrl+a")
            self.x.type_text(str(path))
        self.x.key("Return")
        if replace is not None:
            question = self.new_window(known=[dialog])
            self.x.focus(question)
            self.x.key("y" if replace else "Escape")
            self.wait_window_gone(question)
            if not replace:
                self.x.focus(dialog)
                self.x.key("Escape")
        self.wait_window_gone(dialog)

    def wait(self, timeout, failure):
        """Waits for the program to end; returns its exit code, or fails
        with `failure` after `timeout` seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            pytest.fail(failure)

    def close(self, timeout=20):
        """Ends the program through its Close button; returns its exit code."""
        self.click("Close")
        return self.wait(timeout, "the program did not end after Close")
