#!/usr/bin/env python3
"""Waits for and closes the top-level windows of an X display, as a window manager would.

  x11windows.py wait TITLE SECONDS   ends 0 once a top-level window is named TITLE
  x11windows.py close PID SECONDS    asks each top-level window of process PID to close
                                     (WM_DELETE_WINDOW), until that process has ended

Both end 1 when SECONDS pass first. The display is $DISPLAY; only libX11 is used.
"""

import ctypes
import ctypes.util
import os
import sys
import time

POLL_SECONDS = 0.1
CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class Display:
    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        self.x.XGetWindowProperty.argtypes = ([ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                               ctypes.c_long, ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5)
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        # A window may go away between two calls: ignore the error instead of exiting.
        self.on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(self.on_error)
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("x11windows: cannot open the display")
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def atom(self, name):
        return self.x.XInternAtom(self.dpy, name.encode(), 0)

    def top_level_windows(self):
        root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), \
            ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return windows

    def property(self, window, name):
        """(format, bytes) of the property, or (0, b"")."""
        kind, fmt, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if self.x.XGetWindowProperty(self.dpy, window, self.atom(name), 0, 1024, 0, 0, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(items), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data:
            return 0, b""
        unit = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}.get(fmt.value, 0)
        value = ctypes.string_at(data, items.value * unit)
        self.x.XFree(data)
        return fmt.value, value

    def title(self, window):
        return self.property(window, "_NET_WM_NAME")[1].decode("utf-8", "replace")

    def pid(self, window):
        fmt, value = self.property(window, "_NET_WM_PID")
        return int.from_bytes(value[:ctypes.sizeof(ctypes.c_long)], sys.byteorder) if fmt == 32 and value else 0

    def ask_to_close(self, window):
        event = ClientMessage(type=CLIENT_MESSAGE, window=window, message_type=self.atom("WM_PROTOCOLS"), format=32)
        event.data[0] = self.atom("WM_DELETE_WINDOW")
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)


def until(seconds, done):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if done():
            return 0
        time.sleep(POLL_SECONDS)
    return 1


def process_gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("wait", "close"):
        sys.exit(__doc__)
    display = Display()
    seconds = float(sys.argv[3])
    if sys.argv[1] == "wait":
        title = sys.argv[2]
        return until(seconds, lambda: any(display.title(w) == title for w in display.top_level_windows()))
    pid = int(sys.argv[2])

    # A window behind a modal dialog ignores the request: ask again until all are gone.
    def closed():
        if process_gone(pid):
            return True
        for window in display.top_level_windows():
            if display.pid(window) == pid:
                display.ask_to_close(window)
        return False

    return until(seconds, closed)


if __name__ == "__main__":
    sys.exit(main())
