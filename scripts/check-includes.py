#!/usr/bin/env python3
"""Checks the include direction between the floors of the source tree.

Floors, lowest first:
  core      src/geo (top level), src/formula, src/model/blob, src/platform/core,
            src/platform/protocol: widget-free, linked by the stand-in server too
  platform  the rest of src/platform
  shell     src/shell: shared client services
  server    server/: the stand-in application server
  subsystem the subsystem folders of src/, themselves on the floors of SUBSYSTEM_FLOORS
  app       src/app and src/main.cpp: the top

An include goes down:
  core      -> core; no widget header
  platform  -> platform, core
  shell     -> shell, platform, core
  server    -> server, core
  subsystem -> a subsystem folder on a lower floor, shell, platform, core; folders on one floor
               never include each other; a folder of src/ not in the table is reported
  app       -> anything

Usage: check-includes.py [ROOT]          check the tree (default: the folder above this script)
       check-includes.py --pairs [ROOT]  count the includes between every pair of folders (the
                                         folders of the floor table, and the lower floors'), mark
                                         a pair included both ways; exit code 1 when one is
       check-includes.py --self-test     plant wrong includes in a scratch tree and check that
                                         each is reported
Exit code 0 when clean, 1 when an include breaks the rules.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc')

ALLOWED = {
    'core': {'core'},
    'platform': {'platform', 'core'},
    'shell': {'shell', 'platform', 'core'},
    'server': {'server', 'core'},
    'subsystem': {'subsystem', 'shell', 'platform', 'core'},
    'app': {'app', 'subsystem', 'shell', 'platform', 'core', 'server'},
}

CORE_DIRS = ('formula/', 'model/blob/', 'platform/core/', 'platform/protocol/', 'geo/terrain/', 'calc/core/')

# The subsystem folders of src/, lowest floor first (docs/ARCHITECTURE.md, "Floors"). A folder
# holds its subfolders unless they have an entry of their own (model/elements is part of model;
# model/forms is not).
SUBSYSTEM_FLOORS = [
    ['schemcore'],
    ['styles', 'layers', 'exchange', 'geo/forms'],
    ['model', 'styles/forms', 'geo/raster', 'geo/vector'],
    ['schematic'],
    ['print', 'geo/raster/forms', 'geo/vector/forms'],
    ['labels', 'viewmodes', 'refbooks', 'addresses', 'model/forms', 'exchange/forms'],
    ['cards', 'thememaps'],
    ['calc', 'results', 'piezo', 'heatlosses'],
    ['analysis', 'internal_schemes'],
]
SUBSYSTEM_FLOOR = {d: n for n, dirs in enumerate(SUBSYSTEM_FLOORS, 1) for d in dirs}


def floor_of_src(rel):
    """Floor of a path relative to src/ (forward slashes)."""
    if rel == 'main.cpp' or rel.startswith('app/'):
        return 'app'
    if rel.startswith('geo/') and '/' not in rel[len('geo/'):]:
        return 'core'
    if rel.startswith(CORE_DIRS):
        return 'core'
    if rel.startswith('platform/'):
        return 'platform'
    if rel.startswith('shell/'):
        return 'shell'
    return 'subsystem'


def folder_of_src(rel):
    """The folder of the floor table a subsystem path belongs to; None when it has none."""
    best = None
    for d in SUBSYSTEM_FLOOR:
        if rel.startswith(d + '/') and (best is None or len(d) > len(best)):
            best = d
    return best


def unit_of_src(rel):
    """The folder a path counts in for the pair report: a folder of the floor table, or the
    lower floor's top folder (core folders one by one)."""
    floor = floor_of_src(rel)
    if floor == 'subsystem':
        return folder_of_src(rel) or rel.rsplit('/', 1)[0]
    if floor == 'app':
        return 'app'
    if floor == 'core':
        for d in CORE_DIRS:
            if rel.startswith(d):
                return d.rstrip('/')
        return 'geo'
    return floor


def widget_headers():
    """Header names of the QtWidgets module, read from the installed Qt where it is found."""
    names = set()
    for base in ('/usr/include/x86_64-linux-gnu/qt6', '/usr/include/aarch64-linux-gnu/qt6',
                 '/usr/include/qt6'):
        d = os.path.join(base, 'QtWidgets')
        if os.path.isdir(d):
            names.update(n for n in os.listdir(d) if not n.endswith('.h'))
            break
    names.update({'QWidget', 'QDialog', 'QMainWindow', 'QApplication', 'QMessageBox', 'QLabel',
                  'QPushButton', 'QLineEdit', 'QComboBox', 'QTreeView', 'QTableView'})
    return names


def is_widget_include(target, widgets):
    head = target.split('/')[0]
    if head in ('QtWidgets', 'QtPrintSupport', 'QtCharts'):
        return True
    return target in widgets


def source_files(root):
    """(path, path relative to src/ or None for server/) of every source file."""
    src = os.path.join(root, 'src')
    server = os.path.join(root, 'server')
    for top in (src, server):
        for dirpath, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXT):
                    path = os.path.join(dirpath, name)
                    yield path, (os.path.relpath(path, src).replace(os.sep, '/') if top == src else None)


def check_tree(root):
    widgets = widget_headers()
    errors = []
    for path, rel in source_files(root):
        floor = floor_of_src(rel) if rel is not None else 'server'
        if floor == 'subsystem' and folder_of_src(rel) is None:
            errors.append(f'{os.path.relpath(path, root)}: the folder src/{rel.rsplit("/", 1)[0]} has '
                          f'no floor in the table (scripts/check-includes.py, docs/ARCHITECTURE.md)')
            continue
        errors += check_file(root, path, rel, floor, widgets)
    return errors


def target_of(root, including, target):
    """(floor, path relative to src/ or None) of a quoted include; None when it is not part of
    the source tree."""
    src = os.path.join(root, 'src')
    if os.path.isfile(os.path.join(src, target)):
        return floor_of_src(target), target
    server = os.path.join(root, 'server')
    local = os.path.join(os.path.dirname(including), target)
    if os.path.isfile(local) and os.path.abspath(local).startswith(os.path.abspath(server) + os.sep):
        return 'server', None
    if os.path.isfile(os.path.join(server, target)):
        return 'server', None
    return None


def includes_of(path):
    """(line number, kind, target) of every include of a file."""
    with open(path, encoding='utf-8', errors='replace') as f:
        for no, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield no, m.group(1), m.group(2)


def check_file(root, path, src_rel, floor, widgets):
    errors = []
    rel = os.path.relpath(path, root)
    for no, kind, target in includes_of(path):
        if kind == '<':
            if floor == 'core' and is_widget_include(target, widgets):
                errors.append(f'{rel}:{no}: core includes the widget header <{target}>')
            continue
        t = target_of(root, path, target)
        if t is None:
            continue
        tf, t_rel = t
        if tf not in ALLOWED[floor]:
            errors.append(f'{rel}:{no}: {floor} includes "{target}" of the {tf} floor')
        elif floor == 'subsystem' and tf == 'subsystem':
            a, b = folder_of_src(src_rel), folder_of_src(t_rel)
            if b is None or a == b:
                continue
            fa, fb = SUBSYSTEM_FLOOR[a], SUBSYSTEM_FLOOR[b]
            if fb == fa:
                errors.append(f'{rel}:{no}: {a} includes "{target}" of {b}, on the same floor ({fa})')
            elif fb > fa:
                errors.append(f'{rel}:{no}: {a} (floor {fa}) includes "{target}" of {b}, a higher '
                              f'floor ({fb})')
    return errors


def pairs(root):
    """Include counts between folders, and the pairs included both ways."""
    counts = {}
    for path, rel in source_files(root):
        a = unit_of_src(rel) if rel is not None else 'server'
        for _no, kind, target in includes_of(path):
            if kind != '"':
                continue
            t = target_of(root, path, target)
            if t is None:
                continue
            b = unit_of_src(t[1]) if t[1] is not None else 'server'
            if a != b:
                counts[(a, b)] = counts.get((a, b), 0) + 1
    both = sorted({tuple(sorted(k)) for k in counts if (k[1], k[0]) in counts})
    return counts, both


def self_test():
    """Each planted include must be reported; the clean tree must pass."""
    cases = [
        # (file, text, reported)
        ('src/geo/VLGeometry.h', '#pragma once\n#include <QString>\n', False),
        ('src/shell/Globals.h', '#pragma once\n#include "geo/VLGeometry.h"\n', False),
        ('src/model/Obj.h', '#pragma once\n#include "shell/Globals.h"\n#include "geo/forms/F.h"\n', False),
        ('src/geo/forms/F.h', '#pragma once\n#include <QDialog>\n#include "shell/Globals.h"\n', False),
        ('src/app/Main.h', '#pragma once\n#include "model/Obj.h"\n', False),
        ('server/db/Db.h', '#pragma once\n#include "geo/VLGeometry.h"\n', False),
        ('server/S.cpp', '#include "db/Db.h"\n', False),
        ('src/geo/Bad1.cpp', '#include "shell/Globals.h"\n', True),
        ('src/formula/Bad2.cpp', '#include <QWidget>\n', True),
        ('src/geo/Bad3.h', '#include <QtWidgets/QLabel>\n', True),
        ('src/shell/Bad4.cpp', '#include "model/Obj.h"\n', True),
        ('src/model/Bad5.cpp', '#include "app/Main.h"\n', True),
        ('src/platform/Bad6.cpp', '#include "shell/Globals.h"\n', True),
        ('server/Bad7.cpp', '#include "shell/Globals.h"\n', True),
        ('src/model/blob/Bad8.cpp', '#include "model/Obj.h"\n', True),
        ('src/schemcore/Reg.h', '#pragma once\n#include "geo/VLGeometry.h"\n', False),
        ('src/styles/Style.h', '#pragma once\n#include "schemcore/Reg.h"\n', False),
        ('src/schematic/Win.h', '#pragma once\n#include "model/Obj.h"\n#include "styles/Style.h"\n', False),
        ('src/model/elements/Elem.h', '#pragma once\n#include "model/Obj.h"\n', False),
        ('src/model/Obj2.cpp', '#include "model/elements/Elem.h"\n', False),
        # sideways: two folders of one floor
        ('src/layers/Bad9.cpp', '#include "styles/Style.h"\n', True),
        # upward: a lower floor includes a higher one
        ('src/model/Bad10.cpp', '#include "schematic/Win.h"\n', True),
        ('src/schemcore/Bad11.cpp', '#include "styles/Style.h"\n', True),
        # a folder the table does not know
        ('src/nowhere/Bad12.cpp', '#include "schemcore/Reg.h"\n', True),
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, text, _ in cases:
            p = os.path.join(root, rel)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, 'w') as f:
                f.write(text)
        errors = check_tree(root)
        failed = False
        for rel, _text, reported in cases:
            hit = any(e.startswith(rel + ':') for e in errors)
            if hit != reported:
                print(f'self-test: {rel}: expected {"a report" if reported else "no report"}, '
                      f'got {"one" if hit else "none"}')
                failed = True
        if failed:
            print('\n'.join(errors))
            return 1
    print(f'self-test: {len(cases)} cases as expected')
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == '--self-test':
        return self_test()
    if len(argv) > 1 and argv[1] == '--pairs':
        root = argv[2] if len(argv) > 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        counts, both = pairs(root)
        for (a, b), n in sorted(counts.items()):
            mark = '   BOTH WAYS' if tuple(sorted((a, b))) in both else ''
            print(f'{n:5d}  {a} -> {b}{mark}')
        if both:
            print(f'{len(both)} pair(s) of folders include each other')
            return 1
        print('every pair of folders includes one way only')
        return 0
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    errors = check_tree(root)
    for e in errors:
        print(e)
    if errors:
        print(f'{len(errors)} include(s) against the floor rules (see docs/ARCHITECTURE.md)')
        return 1
    print('includes follow the floor rules')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
