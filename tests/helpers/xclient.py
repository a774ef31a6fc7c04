"""What a window manager or desktop sends a window, sent straight through
libX11: the close request of a title bar's close button (WM_DELETE_WINDOW)
and the ping that tells whether a window still answers (_NET_WM_PING)."""

import ctypes
import ctypes.util
import time

_CLIENT_MESSAGE = 33
# Clients send the answer to a ping with one of these masks or the other.
_ROOT_NOTIFY_MASKS = (1 << 17) | (1 << 19)  # StructureNotify, SubstructureNotify
_CURRENT_TIME = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XInternAtom.restype = ctypes.c_ulong
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_Event)]
_xlib.XFlush.argtypes = [ctypes.c_void_p]
_xlib.XPending.argtypes = [ctypes.c_void_p]
_xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]


class _Connection:
    def __init__(self, display):
        self.handle = _xlib.XOpenDisplay(display.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open X display {display}")
        self.root = _xlib.XDefaultRootWindow(self.handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        _xlib.XCloseDisplay(self.handle)

    def atom(self, name):
        return _xlib.XInternAtom(self.handle, name.encode(), 0)

    def send_protocol_message(self, window, protocol, *data):
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.atom("WM_PROTOCOLS")
        event.client.format = 32
        for i, value in enumerate((self.atom(protocol), _CURRENT_TIME) + data):
            event.client.data[i] = value
        _xlib.XSendEvent(self.handle, window, 0, 0, ctypes.byref(event))
        _xlib.XFlush(self.handle)


def request_close(display, window):
    """Asks the window to close, as the close button of its frame does."""
    with _Connection(display) as connection:
        connection.send_protocol_message(window, "WM_DELETE_WINDOW")


def answers_ping(display, window, timeout):
    """Whether the window's client answers a ping within `timeout` seconds:
    the answer is the same message sent back to the root window."""
    with _Connection(display) as connection:
        _xlib.XSelectInput(connection.handle, connection.root, _ROOT_NOTIFY_MASKS)
        ping = connection.atom("_NET_WM_PING")
        connection.send_protocol_message(window, "_NET_WM_PING", window)
        deadline = time.monotonic() + timeout
        event = _Event()
        while time.monotonic() < deadline:
            while _xlib.XPending(connection.handle):
                _xlib.XNextEvent(connection.handle, ctypes.byref(event))
                if (event.type == _CLIENT_MESSAGE and event.client.data[0] == ping
                        and event.client.data[2] == window):
                    return True
            time.sleep(0.02)
        return False
