"""A private X server, seen and driven as a user would: xdotool's events and
ImageMagick's screenshots."""

import os
import re
import subprocess

from common import make_folder

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
NOBODY = 65534


class Image:
    """A screenshot as raw RGB rows, read from ImageMagick's PPM output."""

    def __init__(self, data):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        assert match, "screenshot is not a PPM image"
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def pixel(self, x, y):
        offset = 3 * (y * self.width + x)
        return tuple(self.pixels[offset:offset + 3])

    def region(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = 3 * (y * self.width + left)
            rows.append(self.pixels[start:start + 3 * width])
        return b"".join(rows)

    def colours(self, left, top, width, height):
        data = self.region(left, top, width, height)
        return {tuple(data[i:i + 3]) for i in range(0, len(data), 3)}


class XServer:
    """Xvfb on a display number it picks itself as free, and the home and
    runtime folders of the programs shown on it, in the test's folder."""

    def __init__(self, children, folder):
        self.folder = folder
        read_end, write_end = os.pipe()
        self.process = children.spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        assert number.isdigit(), "Xvfb did not report a display number"
        self.display = f":{number}"
        self.runtime = make_folder(folder / "runtime", mode=0o700)
        self.home = make_folder(folder / "home")

    def env(self, **extra):
        env = {key: value for key, value in os.environ.items()
               if key not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME",
                              "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE")}
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=str(self.runtime),
                   HOME=str(self.home), LANG="C.UTF-8")
        env.update({key: str(value) for key, value in extra.items()})
        return env

    def unprivileged(self, *own_folders):
        """How to start a program as a user without special rights, for whom
        folder permissions count (they do not for root): the command prefix
        and the environment, with a home and runtime folder of that user's.
        The given folders become that user's too."""
        if os.geteuid() != 0:
            return [], self.env()
        home = make_folder(self.folder / "home-nobody")
        runtime = make_folder(self.folder / "runtime-nobody", mode=0o700)
        for folder in (home, runtime, *own_folders):
            os.chown(folder, NOBODY, NOBODY)
        launcher = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        return launcher, self.env(HOME=home, XDG_RUNTIME_DIR=runtime)

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env(),
                                capture_output=True, text=True, timeout=timeout)
        return result.stdout.strip()

    def screenshot(self, window="root"):
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                                env=self.env(), capture_output=True, timeout=30)
        assert result.returncode == 0, f"screenshot failed: {result.stderr.decode()}"
        return Image(result.stdout)

    def save_screenshot(self, window, path):
        subprocess.run(["import", "-window", str(window), str(path)], env=self.env(),
                       check=True, timeout=30)

    def visible_windows(self, name_pattern=".*", pid=None):
        args = ["search", "--onlyvisible"]
        if pid is not None:
            # Conditions are alternatives unless --all makes them all apply.
            args += ["--all", "--pid", pid]
        found = self.xdotool(*args, "--name", name_pattern)
        return [int(line) for line in found.split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", window)

    def window_geometry(self, window):
        """(left, top, width, height) of a window on the screen."""
        text = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def focus(self, window):
        # Without a window manager a new window is not given the focus by itself.
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.xdotool("key", "--delay", 40, *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", 20, text)
