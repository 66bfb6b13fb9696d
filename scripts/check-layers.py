#!/usr/bin/env python3
"""The layer check: reads the #include lines of the player's code and fails on an include
that goes up a layer, or on a circle of class files larger than the rules allow.

The rules are in LAYERS at the root of the tree (its comments say how to read it). Run from
anywhere; prints what it found, and with --figures the include graph's figures (files that
include ui/Win.h, files with SQL, the largest circle of class files). Exit status 1 on a
broken rule."""
import fnmatch
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["app", "core", "ui", "courses", "player", "downloads", "views", "platform", "resources"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_rules(path):
    layers, allowed, max_circle = [], set(), None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "layer" and len(words) == 2:
                layers.append((words[1], []))
            elif words[0] == "allow" and len(words) == 4 and words[2] == "->":
                allowed.add((words[1], words[3]))
            elif words[0] == "max-circle" and len(words) == 2:
                max_circle = int(words[1])
            elif layers and len(words) == 1:
                layers[-1][1].append(words[0])
            else:
                sys.exit("LAYERS:%d: cannot read %r" % (number, raw.strip()))
    return layers, allowed, max_circle


def sources():
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(TOP, folder)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(root, name), TOP)


def layer_of(path, layers):
    """The layer of the longest glob that matches path: "ui/Win*" wins over "ui/*"."""
    best, found = -1, (None, None)
    for index, (name, globs) in enumerate(layers):
        for g in globs:
            if len(g) > best and fnmatch.fnmatch(path, g):
                best, found = len(g), (index, name)
    return found


def unit(path):
    """A class's file pair is one unit: courses/WContent.h and .cpp (and WContentKeys.cpp)."""
    return os.path.splitext(path)[0]


def circles(edges, nodes):
    """Strongly connected groups of more than one node (Tarjan, iterative)."""
    index, low, on, stack, out, counter = {}, {}, set(), [], [], [0]
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    n = stack.pop()
                    on.discard(n)
                    group.append(n)
                    if n == node:
                        break
                if len(group) > 1:
                    out.append(sorted(group))
    return out


def main():
    layers, allowed, max_circle = read_rules(os.path.join(TOP, "LAYERS"))
    files = list(sources())
    known = set(files)
    broken, unplaced = [], []
    edges, win, sql = {}, [], []
    for path in files:
        with open(os.path.join(TOP, path), encoding="utf-8") as f:
            text = f.read()
        if "QSqlQuery" in text:
            sql.append(path)
        mine, mine_name = layer_of(path, layers)
        if mine is None:
            unplaced.append(path)
            continue
        for target in INCLUDE.findall(text):
            if target not in known:
                continue  # generated, or outside the player's folders
            if target == "ui/Win.h" and unit(path) != "ui/Win":
                win.append(path)
            if unit(target) != unit(path):
                edges.setdefault(unit(path), set()).add(unit(target))
            theirs, theirs_name = layer_of(target, layers)
            if theirs is not None and theirs > mine and (path, target) not in allowed:
                broken.append("%s (%s) includes %s (%s), a higher layer" %
                              (path, mine_name, target, theirs_name))
    groups = circles(edges, sorted({unit(p) for p in files}))
    largest = max((len(g) for g in groups), default=0)
    if "--figures" in sys.argv:
        print("files including ui/Win.h: %d" % len(win))
        print("files with SQL: %d (%s)" % (len(sql), " ".join(sql)))
        print("circles of class files: %d, the largest of %d" % (len(groups), largest))
        for g in sorted(groups, key=len, reverse=True)[:3]:
            print("  " + " ".join(g))
    for p in unplaced:
        broken.append("%s is in no layer of LAYERS" % p)
    if max_circle is not None and largest > max_circle:
        broken.append("a circle of %d class files, more than the %d LAYERS allows: %s" %
                      (largest, max_circle, " ".join(max(groups, key=len))))
    for b in broken:
        print("layers: " + b)
    if not broken:
        print("layers: %d files, %d layers, every include down or level; largest circle %d"
              % (len(files), len(layers), largest))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
