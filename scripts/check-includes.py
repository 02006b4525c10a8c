#!/usr/bin/env python3
"""Checks the include direction between the floors of the source tree.

Floors, lowest first:
  core      src/geo (top level), src/formula, src/model/blob, src/platform/core,
            src/platform/protocol: widget-free, linked by the stand-in server too
  platform  the rest of src/platform
  shell     src/shell: shared client services
  server    server/: the stand-in application server
  subsystem every other folder of src/ (geo/forms, model, styles, schematic, ...)
  app       src/app and src/main.cpp: the top

An include goes down or sideways:
  core      -> core; no widget header
  platform  -> platform, core
  shell     -> shell, platform, core
  server    -> server, core
  subsystem -> subsystem, shell, platform, core
  app       -> anything

Usage: check-includes.py [ROOT]        check the tree (default: the folder above this script)
       check-includes.py --self-test   plant wrong includes in a scratch tree and check that each
                                       is reported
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

CORE_DIRS = ('formula/', 'model/blob/', 'platform/core/', 'platform/protocol/')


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


def check_tree(root):
    src = os.path.join(root, 'src')
    server = os.path.join(root, 'server')
    widgets = widget_headers()
    errors = []
    for top, floor_fn in ((src, None), (server, 'server')):
        for dirpath, _dirs, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                if floor_fn:
                    floor = floor_fn
                else:
                    floor = floor_of_src(os.path.relpath(path, src).replace(os.sep, '/'))
                errors += check_file(root, path, floor, widgets)
    return errors


def target_floor(root, including, target):
    """Floor of a quoted include, or None when it is not part of the source tree."""
    src = os.path.join(root, 'src')
    if os.path.isfile(os.path.join(src, target)):
        return floor_of_src(target)
    server = os.path.join(root, 'server')
    local = os.path.join(os.path.dirname(including), target)
    if os.path.isfile(local) and os.path.abspath(local).startswith(os.path.abspath(server) + os.sep):
        return 'server'
    if os.path.isfile(os.path.join(server, target)):
        return 'server'
    return None


def check_file(root, path, floor, widgets):
    errors = []
    rel = os.path.relpath(path, root)
    with open(path, encoding='utf-8', errors='replace') as f:
        for no, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            if kind == '<':
                if floor == 'core' and is_widget_include(target, widgets):
                    errors.append(f'{rel}:{no}: core includes the widget header <{target}>')
                continue
            tf = target_floor(root, path, target)
            if tf is None:
                continue
            if tf not in ALLOWED[floor]:
                errors.append(f'{rel}:{no}: {floor} includes "{target}" of the {tf} floor')
    return errors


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
