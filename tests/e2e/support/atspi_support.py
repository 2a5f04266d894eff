"""What the scripts that read a running program over AT-SPI share, as a screen reader does it."""
import time

import pyatspi


def application(name, seconds=30):
    """The program called `name` on the accessibility bus, or None when it does not come."""
    # Asking for the desktop starts the accessibility bus when nothing has yet; the program
    # joins it once it hears of it.
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        app = next((a for a in desktop if a is not None and a.name == name), None)
        if app is not None:
            return app
        time.sleep(0.1)
    return None


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    """Runs the node's press (or click) action; what the program answered."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            return bool(action.doAction(i))
    return False
