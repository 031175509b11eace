"""A GTK window that accepts dropped files, as file managers and audio workstations do.

    python3 drop_target.py X Y WIDTH HEIGHT OUTPUT

Places itself at X, Y (the test's X server has no window manager to move it), writes "ready"
to OUTPUT.ready once it is shown, and appends every URI dropped on it to OUTPUT, one a line.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main(argv):
    x, y, width, height = (int(v) for v in argv[1:5])
    output = argv[5]

    window = Gtk.Window(title="Drop Target")
    window.set_default_size(width, height)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)

    def received(widget, context, drop_x, drop_y, data, info, time):
        with open(output, "a", encoding="utf-8") as f:
            for uri in data.get_uris():
                f.write(uri + "\n")

    window.drag_dest_set(Gtk.DestDefaults.ALL, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
    window.drag_dest_add_uri_targets()
    window.connect("drag-data-received", received)

    def shown(*_):
        with open(output + ".ready", "w", encoding="utf-8") as f:
            f.write("ready\n")
        return False

    window.connect("map-event", lambda *_: GLib.timeout_add(200, shown))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv)
