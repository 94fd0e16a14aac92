#!/usr/bin/env python3
"""Checks the translator's layering: every folder includes only itself and the folders it is declared to build
on, directly or through them, and no file includes itself again through others. Prints each offence; exits 1
when there is one.

Usage: tools/check_layers.py [SOURCE_DIR]
"""
import os
import re
import sys

LAYERS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "layers.txt")


def read_layers(path):
    """Each layer and the layers it builds on, as layers.txt declares them: "layer: lower lower"."""
    builds_on = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                layer, lower = line.split(":", 1)
                builds_on[layer.strip()] = lower.split()
    return builds_on


BUILDS_ON = read_layers(LAYERS_FILE)
LAYERS = list(BUILDS_ON)


def below(layer):
    """The layers a layer may include, itself among them."""
    reachable, todo = {layer}, [layer]
    while todo:
        for lower in BUILDS_ON[todo.pop()]:
            if lower not in reachable:
                reachable.add(lower)
                todo.append(lower)
    return reachable
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def project_files(top):
    for layer in LAYERS:
        folder = os.path.join(top, layer)
        for name in sorted(os.listdir(folder)):
            if name.endswith((".h", ".cpp")):
                yield f"{layer}/{name}"


def includes_of(top, path):
    with open(os.path.join(top, path), encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def upward_includes(top, graph):
    offences = []
    for path, included in graph.items():
        own = path.split("/")[0]
        for target in included:
            layer = target.split("/")[0]
            if layer not in LAYERS:
                offences.append(f"{path}: includes {target}, which is in no layer of the translator")
            elif layer not in below(own):
                offences.append(f"{path}: includes {target} from {layer}/, which {own}/ does not build on")
    return offences


def include_cycles(graph):
    offences, state = [], {}

    def visit(path, trail):
        state[path] = "open"
        for target in graph.get(path, []):
            if state.get(target) == "open":
                cycle = trail[trail.index(target):] + [target]
                offences.append("include cycle: " + " -> ".join(cycle))
            elif target not in state:
                visit(target, trail + [target])
        state[path] = "done"

    for path in graph:
        if path not in state:
            visit(path, [path])
    return offences


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = {path: includes_of(top, path) for path in project_files(top)}
    offences = upward_includes(top, graph) + include_cycles(graph)
    for offence in offences:
        print(offence)
    print(f"{len(graph)} files in {len(LAYERS)} layers: {len(offences)} offences")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
