"""The Insight window as a user reaches it: opened from the main window's
tool button, and its file dialogs answered by keyboard."""

import time

import pytest

from common import wait_for

# Without a window manager the Insight window sits where it is put: right of
# the main window, so that neither covers the other's controls.
INSIGHT_PLACE = (840, 0)


def open_insight(program):
    program.click("Insight")
    window = program.new_window()
    assert program.x.window_name(window) == "Insight", \
        f"the tool button opened {program.x.window_name(window)!r}"
    program.x.xdotool("windowmove", window, *INSIGHT_PLACE)
    wait_for(lambda: program.x.window_geometry(window)[:2] == INSIGHT_PLACE, 10,
             "the Insight window to move")
    return window


def choose_file(program, window, access_key, path):
    """Presses a button of `window` by its access key and answers the file
    dialog it opens with `path`."""
    x_server = program.x
    # On a loaded machine a key pressed right after another window's click
    # can reach the program before it has taken the focus: press it again,
    # up to the one minute the dialog is given in all.
    for attempt in range(6):
        x_server.focus(window)
        x_server.key(f"alt+{access_key}")
        try:
            dialog = program.new_window(known=[window], timeout=10)
            break
        except pytest.fail.Exception:
            if attempt == 5:
                raise
    x_server.focus(dialog)
    # The dialog takes keys only once its file name box has the focus, which
    # on a loaded machine can take a while after the window shows.
    time.sleep(1.0)
    x_server.key("ctrl+a")
    x_server.type_text(str(path))
    x_server.key("Return")
    program.wait_window_gone(dialog)
    # The name box's completion list can outlive the dialog, and it holds the
    # keyboard until a click lands outside it: this one falls on the line of
    # conclusions, which does nothing.
    left, top, width, _height = x_server.window_geometry(window)
    x_server.xdotool("mousemove", left + width // 2, top + 40, "click", 1)
    wait_for(lambda: not [w for w in x_server.visible_windows(".*", program.process.pid)
                          if x_server.window_name(w) == "kestle-bv"],
             10, "the completion list to close")
