#!/usr/bin/python3
"""Reads the Vault grid of a running program over AT-SPI, as a screen reader does.

    vault_cards_atspi.py APP_NAME [--press TITLE | --press-node NAME | --press-held NAME] [--dump]

Finds the application whose name is APP_NAME on the accessibility bus, then the list named
"Documents" in it, and prints one JSON object: {"list": true|false, "cards": [{"name", "role",
"actions", "showing", "states"}, ...], "pressed": true|false}. With --press it runs the "press"
action of the card named TITLE (the way a screen reader opens it) before printing; with
--press-node, that of the first control anywhere in the program named NAME. With --press-held
it takes hold of that control and prints {"held": true|false} on a line of its own; then for
each line on its standard input it presses what it holds, however the program changed meanwhile
(a screen reader keeps the controls it met), and prints {"pressed": true|false}. With --dump the
object also holds "nodes": every node of the program's tree as a screen reader walks it (its
children, from the application down), each {"name", "role", "states", "actions"}.
"""
import json
import sys
import time

import pyatspi


def find_app(app_name):
    """The application of that name on the accessibility bus, or None after 30 s."""
    # Asking for the desktop starts the accessibility bus when nothing has yet; the program
    # joins it once it hears of it.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        app = next((a for a in desktop if a is not None and a.name == app_name), None)
        if app is not None:
            return app
        time.sleep(0.1)
    return None


def find(node, test, depth=0):
    if node is None or depth > 40:
        return None
    if test(node):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), test, depth + 1)
        if found is not None:
            return found
    return None


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def states(node):
    names = []
    state_set = node.getState()
    for state in state_set.getStates():
        names.append(pyatspi.stateToString(state))
    return sorted(names)


def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    out.append({"name": node.name, "role": node.getRoleName(), "states": states(node),
                "actions": actions(node)})
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), out, depth + 1)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            return action.doAction(i)
    return False


def main():
    app_name = sys.argv[1]
    options = sys.argv[2:]

    def option(flag):
        return options[options.index(flag) + 1] if flag in options[:-1] else None

    wanted = option("--press")
    wanted_node = option("--press-node")
    held_name = option("--press-held")
    app = find_app(app_name)
    result = {"app": app is not None, "list": False, "cards": [], "pressed": False}
    grid = None
    if app is not None:
        grid = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Documents")
    if grid is not None:
        result["list"] = True
        for i in range(grid.childCount):
            card = grid.getChildAtIndex(i)
            if card is None:
                continue
            result["cards"].append({
                "name": card.name,
                "role": card.getRoleName(),
                "actions": actions(card),
                "showing": card.getState().contains(pyatspi.STATE_SHOWING),
                "states": states(card),
            })
            if wanted is not None and card.name == wanted:
                result["pressed"] = bool(press(card))
    if app is not None and held_name is not None:
        held = find(app, lambda n: n.name == held_name and actions(n))
        print(json.dumps({"held": held is not None}), flush=True)
        for _ in sys.stdin:
            print(json.dumps({"pressed": held is not None and bool(press(held))}), flush=True)
    if app is not None and wanted_node is not None:
        node = find(app, lambda n: n.name == wanted_node and actions(n))
        result["pressed"] = node is not None and bool(press(node))
    if app is not None and "--dump" in options:
        result["nodes"] = []
        walk(app, result["nodes"])
    print(json.dumps(result))


if __name__ == "__main__":
    main()
