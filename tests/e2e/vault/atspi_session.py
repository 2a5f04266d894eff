#!/usr/bin/python3
"""Acts on a running program over AT-SPI, one request at a time, as a screen reader does.

    atspi_session.py APP_NAME

Finds the application whose name is APP_NAME on the accessibility bus and prints {"app": true}
(or false) on a line. Then it reads one JSON request a line from its standard input and answers
each with one JSON line:

    {"find": NAME}         takes hold of the first node named NAME (a screen reader keeps the
                           nodes it met): {"found", "role", "states", "actions", "extents"};
                           with "role": ROLE, the first such node of that role ("slider")
    {"read": true}         the same of the node held, read again now
    {"do": ACTION}         runs the held node's action of that name (any case): {"done"}
    {"set": NUMBER}        sets the held node's value: {"done", "value"}
    {"names": SECONDS}     listens that long to the name changes of the held node:
                           {"names": [each new name, in order]}

"extents" are the node's place on the screen, [x, y, width, height]; "value" is its current
value, when it has one. The session ends with its standard input.
"""
import json
import os
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_support import actions, application  # noqa: E402
from vault_cards_atspi import find  # noqa: E402


def describe(node):
    if node is None:
        return {"found": False}
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    out = {"found": True, "role": node.getRoleName(), "name": node.name,
           "states": sorted(pyatspi.stateToString(s) for s in node.getState().getStates()),
           "actions": actions(node),
           "extents": [extents.x, extents.y, extents.width, extents.height]}
    try:
        out["value"] = node.queryValue().currentValue
    except NotImplementedError:
        pass
    return out


def do(node, name):
    if node is None:
        return False
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == name.lower():
            return bool(action.doAction(i))
    return False


def listen_to_names(node, seconds):
    names = []

    def heard(event):
        # The name the change brought, when the event carries it; else the name read now.
        if event.source == node:
            names.append(event.any_data if isinstance(event.any_data, str) else node.name)

    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)
    pyatspi.Registry.deregisterEventListener(heard, "object:property-change:accessible-name")
    return names


def main():
    app = application(sys.argv[1])
    print(json.dumps({"app": app is not None}), flush=True)
    held = None
    for line in sys.stdin:
        request = json.loads(line)
        if "find" in request:
            name, role = request["find"], request.get("role")
            held = find(app, lambda n: n.name == name and role in (None, n.getRoleName()))
            answer = describe(held)
        elif "read" in request:
            answer = describe(held)
        elif "do" in request:
            answer = {"done": do(held, request["do"])}
        elif "set" in request:
            value = held.queryValue()
            value.currentValue = float(request["set"])
            answer = {"done": True, "value": value.currentValue}
        elif "names" in request:
            answer = {"names": listen_to_names(held, float(request["names"]))}
        else:
            answer = {"error": "unknown request"}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
