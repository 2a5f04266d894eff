#!/usr/bin/python3
"""Acts on a running program over AT-SPI as a screen reader does, keeping the nodes it met.

    screen_reader_atspi.py APP_NAME

Finds the application whose name is APP_NAME on the accessibility bus and prints {"app": true}
(or false). Then it answers one request per line of its standard input, each a JSON object, with
one JSON object on a line of its own:

    {"hold": KEY, "name": N, "role": R, "under": U}   takes hold of the first node named N (of
        role R, inside a node named U, when given) and keeps it as KEY -> {"held": true|false}
    {"find": N, "role": R, "under": U}                looks for such a node in the tree as it is
        now -> {"found": true|false, "showing": true|false, "states": [its states]}
    {"listen": "focus"}             from now on hears which node takes the focus, as a screen
        reader is told -> {"listening": true}
    {"heard focus": N, "seconds": S}  waits (at most S seconds) until it heard a node named N take
        the focus -> {"heard": true|false, "role": R, "description": D,
        "within": [[name, role] of each node around it, nearest first]}; what was heard up to
        it is forgotten
    {"listen": "showing"}           from now on hears which nodes show, as a screen reader is
        told (it announces a notification then) -> {"listening": true}
    {"heard showing": N, "seconds": S}  waits S seconds, then tells how often a node whose name
        holds N was heard showing -> {"times": T, "roles": [the role of each]}
    {"times read": N}               how many texts in the whole program (names and descriptions)
        hold N, as a reader going through it meets them -> {"times": T}
    {"press": KEY}                  runs the held node's press (or click) action
    {"focus": KEY}                  asks the held node to take the focus (grabFocus)
    {"value": KEY, "to": V}         sets the held node's current value
    {"text": KEY, "insert": T}      inserts T at the start of the held node's text
        -> {"done": what the program answered, "error": text when the call failed}

A held node is used however the program changed since: a screen reader keeps what it met.
"""
import json
import os
import sys

import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_support import application, press  # noqa: E402


def matches(node, name, role):
    try:
        return node.name == name and (role is None or node.getRoleName() == role)
    except Exception:
        return False


def find(node, name, role, under, inside=False, depth=0):
    if node is None or depth > 60:
        return None
    try:
        here = inside or under is None or node.name == under
        if here and matches(node, name, role):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), name, role, under, here, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def around(node):
    within = []
    try:
        parent = node.parent
        while parent is not None and len(within) < 60:
            within.append([parent.name, parent.getRoleName()])
            parent = parent.parent
    except Exception:
        pass
    return within


class FocusEar:
    """The nodes that took the focus, in order, as the bus told them."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self.hear, "object:state-changed:focused")

    def hear(self, event):
        if event.detail1 != 1:
            return
        try:
            node = event.source
            self.heard.append({"name": node.name, "role": node.getRoleName(),
                               "description": node.description, "within": around(node)})
        except Exception:
            pass

    def wait_for(self, name, seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.pending():
                context.iteration(False)
            for i, event in enumerate(self.heard):
                if event["name"] == name:
                    del self.heard[:i + 1]
                    return dict(event, heard=True)
            if time.monotonic() >= deadline:
                return {"heard": False, "instead": [e["name"] for e in self.heard]}
            time.sleep(0.02)


class ShowingEar:
    """The nodes heard showing, in order, as the bus told them."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self.hear, "object:state-changed:showing")

    def hear(self, event):
        if event.detail1 != 1:
            return
        try:
            self.heard.append({"name": event.source.name, "role": event.source.getRoleName()})
        except Exception:
            pass

    def count(self, name, seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            time.sleep(0.02)
        roles = [e["role"] for e in self.heard if name in (e["name"] or "")]
        return {"times": len(roles), "roles": roles}


def times_read(node, words, depth=0):
    if node is None or depth > 60:
        return 0
    try:
        times = int(words in (node.name or "")) + int(words in (node.description or ""))
        for i in range(node.childCount):
            times += times_read(node.getChildAtIndex(i), words, depth + 1)
        return times
    except Exception:
        return 0


def act(node, request):
    if "press" in request:
        return press(node)
    if "focus" in request:
        return bool(node.queryComponent().grabFocus())
    if "value" in request:
        node.queryValue().currentValue = float(request["to"])
        return True
    if "text" in request:
        text = request["insert"]
        return bool(node.queryEditableText().insertText(0, text, len(text)))
    raise ValueError("unknown request")


def main():
    app_name = sys.argv[1]
    app = application(app_name)
    print(json.dumps({"app": app is not None}), flush=True)
    held = {}
    ear = None
    shown = None
    for line in sys.stdin:
        if not line.strip():
            continue
        request = json.loads(line)
        if "hold" in request:
            node = None if app is None else find(app, request["name"], request.get("role"),
                                                 request.get("under"))
            if node is not None:
                held[request["hold"]] = node
            answer = {"held": node is not None}
        elif "find" in request:
            node = None if app is None else find(app, request["find"], request.get("role"),
                                                 request.get("under"))
            answer = {"found": node is not None,
                      "showing": node is not None and
                      node.getState().contains(pyatspi.STATE_SHOWING),
                      "states": [] if node is None else
                      sorted(pyatspi.stateToString(s) for s in node.getState().getStates())}
        elif "listen" in request:
            if request["listen"] == "showing":
                shown = ShowingEar()
            else:
                ear = FocusEar()
            answer = {"listening": True}
        elif "heard focus" in request:
            answer = ear.wait_for(request["heard focus"], float(request.get("seconds", 10)))
        elif "heard showing" in request:
            answer = shown.count(request["heard showing"], float(request.get("seconds", 3)))
        elif "times read" in request:
            answer = {"times": times_read(app, request["times read"])}
        else:
            key = next(request[k] for k in ("press", "focus", "value", "text") if k in request)
            try:
                answer = {"done": act(held[key], request)}
            except Exception as error:  # a refusal may come back as an error of the bus
                answer = {"done": False, "error": str(error)}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
