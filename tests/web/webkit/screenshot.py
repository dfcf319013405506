#!/usr/bin/env python3
"""Renders the bundled page in WebKitGTK (the engine of the plug-in's editor on Linux) in preview mode,
applies the screenshot scene and compares the picture with the Chromium reference.

Usage (under Xvfb): screenshot.py PAGE REFERENCE OUTPUT [--dark] [--max-share S]
Exits 0 when at most S (default 0.02) of the pixels differ by more than 40 in a channel."""

import argparse
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib, Gtk, WebKit2  # noqa: E402

CHANNEL_TOLERANCE = 40
SETTLE_MS = 2500
TIMEOUT_MS = 30000


def differing_share(a, b):
    """Share of pixels whose largest channel difference exceeds the tolerance (1.0 when sizes differ)."""
    if (a.get_width(), a.get_height()) != (b.get_width(), b.get_height()):
        return 1.0
    pa, pb = a.get_pixels(), b.get_pixels()
    ca, cb = a.get_n_channels(), b.get_n_channels()
    ra, rb = a.get_rowstride(), b.get_rowstride()
    differing = 0
    for y in range(a.get_height()):
        for x in range(a.get_width()):
            i, j = y * ra + x * ca, y * rb + x * cb
            if max(abs(pa[i] - pb[j]), abs(pa[i + 1] - pb[j + 1]), abs(pa[i + 2] - pb[j + 2])) > CHANNEL_TOLERANCE:
                differing += 1
    return differing / (a.get_width() * a.get_height())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("reference")
    parser.add_argument("output")
    parser.add_argument("--dark", action="store_true")
    parser.add_argument("--max-share", type=float, default=0.02)
    args = parser.parse_args()

    scene = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scene.js"), encoding="utf-8").read()
    reference = GdkPixbuf.Pixbuf.new_from_file(args.reference)

    window = Gtk.OffscreenWindow()
    window.set_default_size(reference.get_width(), reference.get_height())
    view = WebKit2.WebView()
    view.get_settings().set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
    window.add(view)
    window.show_all()
    result = {"status": 1}

    def snapshot():
        picture = window.get_pixbuf()
        picture.savev(args.output, "png", [], [])
        share = differing_share(picture, reference)
        print(f"webkit: {share * 100:.2f} % of pixels differ from {os.path.basename(args.reference)}")
        result["status"] = 0 if share <= args.max_share else 1
        Gtk.main_quit()
        return False

    def loaded(_view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            view.evaluate_javascript(f"{scene}\napplyScene({'true' if args.dark else 'false'});", -1, None, None, None,
                                     None, None)
            GLib.timeout_add(SETTLE_MS, snapshot)

    def give_up():
        print("webkit: the page did not load", file=sys.stderr)
        Gtk.main_quit()
        return False

    view.connect("load-changed", loaded)
    view.load_uri("file://" + os.path.abspath(args.page))
    GLib.timeout_add(TIMEOUT_MS, give_up)
    Gtk.main()
    return result["status"]


if __name__ == "__main__":
    sys.exit(main())
