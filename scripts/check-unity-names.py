#!/usr/bin/env python3
"""Sources of a folder compile together (unity batches), so a function local to one source
(unnamed namespace or static) would overload a same-named local function of a neighbour and could
silently take its calls. Lists such names; exits 1 when there is any.

Client and server sources batch by their own folder, test sources by their top folder under tests/.
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TOKENS = re.compile(r'^[ \t]*#(?:\\\n|[^\n])*|//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|[{};]',
                    re.S | re.M)
NAME_BEFORE_PAREN = re.compile(r'(?:^|[^:\w])(~?[A-Za-z_]\w*)\s*(?:<[^()]*>)?\s*\($')
# Test and logging macros at namespace scope look like functions.
MACRO = re.compile(r'TEST|[A-Z][A-Z0-9]*_[A-Z0-9_]+')
LEADING_MACRO = re.compile(r'(?:[A-Z][A-Z0-9]*_[A-Z0-9_]+|TEST\w*)\s*\((?:[^()]|\([^()]*\))*\)(?=\s*(?:namespace|[A-Za-z_]))')
# A GNU attribute before a declaration: __attribute__((target("avx2"))).
LEADING_ATTRIBUTE = re.compile(r'__attribute__\s*\(\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)\)\s*')
NOT_FUNCTIONS = {'if', 'while', 'for', 'switch', 'return', 'sizeof', 'decltype', 'alignof', 'noexcept',
                 'static_assert', 'operator'}


def split_top(text):
    """Text split at the commas outside brackets."""
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch in '([{<':
            depth += 1
        elif ch in ')]}>':
            depth -= 1
        if ch == ',' and depth == 0:
            parts.append(cur)
            cur = ''
        else:
            cur += ch
    parts.append(cur)
    return parts


def local_names(text):
    """Names with internal linkage at namespace scope (unnamed namespace or static): functions,
    variables, enumerators and types, each with whether it is a function."""
    found = {}
    stack = []  # 'anon', 'named', 'enum' or 'block'
    pending = []  # text of the statement being read at namespace scope (or of an enum's body)
    pos = 0
    for m in TOKENS.finditer(text):
        tok = m.group(0)
        chunk = text[pos:m.start()]
        pos = m.end()
        in_enum = bool(stack) and stack[-1] == 'enum'
        at_ns_scope = all(k in ('anon', 'named') for k in stack)
        internal = 'anon' in stack
        if at_ns_scope or in_enum:
            pending.append(chunk)
        if tok not in '{};':
            if (at_ns_scope or in_enum) and tok[0] in '"\'R':
                pending.append(' "" ')
            continue
        if in_enum:
            if tok == '}':
                stack.pop()
                if 'anon' in stack:
                    for e in split_top(''.join(pending)):
                        name = e.split('=')[0].strip()
                        if re.fullmatch(r'[A-Za-z_]\w*', name):
                            found.setdefault(name, False)
                pending = []
            continue
        if tok == '}':
            if stack:
                stack.pop()
            pending = []
            continue
        if not at_ns_scope:
            if tok == '{':
                stack.append('block')
            continue
        stmt = ' '.join(''.join(pending).split())
        pending = []
        # A macro at namespace scope may stand without a semicolon (Q_LOGGING_CATEGORY, TEST).
        while True:
            lead = LEADING_MACRO.match(stmt) or LEADING_ATTRIBUTE.match(stmt)
            if not lead or not lead.group(0).strip():
                break
            stmt = stmt[lead.end():].lstrip()
        is_static = re.match(r'(template\s*<.*?>\s*)?(\[\[\w+\]\]\s*)*(inline\s+|constexpr\s+)*static\b', stmt)
        if tok == '{':
            if re.fullmatch(r'(inline\s+)?namespace', stmt):
                stack.append('anon')
                continue
            if re.fullmatch(r'(inline\s+)?namespace\s+[\w:]+', stmt) or re.fullmatch(r'extern\s*""', stmt):
                stack.append('named')
                continue
            kind = re.match(r'(?:template\s*<.*>\s*)?(class|struct|union|enum(?:\s+class|\s+struct)?)\b\s*(?:\[\[.*?\]\]\s*)?(\w*)', stmt)
            if kind and '(' not in stmt.split(':')[0]:
                if internal and kind.group(2):
                    found.setdefault(kind.group(2), False)
                stack.append('enum' if kind.group(1) == 'enum' else 'block')
                continue
            stack.append('block')
        if not (internal or is_static) or not stmt:
            continue
        if re.match(r'(template\s*<.*>\s*)?(class|struct|union|enum)\b', stmt):
            name = re.match(r'(?:template\s*<.*>\s*)?\w+(?:\s+class|\s+struct)?\s+(\w+)', stmt)
            if name and tok == ';':
                found.setdefault(name.group(1), False)
            continue
        # A type alias may be repeated for the same type; for another, the compiler says so.
        if re.match(r'using\s+\w+\s*=', stmt) or stmt.startswith('typedef'):
            continue
        if stmt.startswith(('using', 'static_assert', 'template class', 'extern template')):
            continue
        before_eq = stmt.split('=')[0]
        if '(' in before_eq and tok != ';' or ('(' in before_eq and '=' not in stmt and tok == ';' and
                                              not re.search(r'\w+\s+\w+\s*\{', stmt)):
            head = stmt[:stmt.index('(') + 1]
            m2 = NAME_BEFORE_PAREN.search(head)
            if not m2 or m2.group(1) in NOT_FUNCTIONS or MACRO.fullmatch(m2.group(1)) or \
                    head[:m2.start(1)].rstrip().endswith('::'):
                continue
            found[m2.group(1)] = True
            continue
        if tok != ';':
            # A variable with a braced initialiser.
            name = re.search(r'(?:^|[\s*&>])(\w+)\s*$', stmt)
            if '(' not in stmt and name and not MACRO.fullmatch(name.group(1)):
                found.setdefault(name.group(1), False)
            continue
        for i, decl in enumerate(split_top(stmt)):
            left = re.split(r'=|\{|\[|\(', decl)[0].strip()
            name = re.search(r'(\w+)\s*$', left)
            if name and not MACRO.fullmatch(name.group(1)) and name.group(1) not in NOT_FUNCTIONS:
                found.setdefault(name.group(1), False)
    return found


def batch_of(rel):
    parts = rel.split('/')
    if parts[0] == 'tests':
        return '/'.join(parts[:2])
    return os.path.dirname(rel)


SELF_TEST = [
    # (source, names it must report as local: name -> is a function)
    ('#include "a.h"\nnamespace {\nint Twice(int x) { return 2 * x; }\n}\nint Visible(int x) { return x; }\n',
     {'Twice': True}),
    ('static bool Odd(int x)\n{\n    if (x) {\n        return x % 2;\n    }\n    return false;\n}\n', {'Odd': True}),
    ('namespace {\nconst QString kName = QStringLiteral("a;b{");\nconstexpr int kA = 1, kB = F(2);\n'
     'enum { opList = 1, opNew };\nstruct TRow\n{\n    int Id;\n    int Get() const;\n};\n'
     'using TRows = QVector<TRow>;\n} // namespace\n',
     {'kName': False, 'kA': False, 'kB': False, 'opList': False, 'opNew': False, 'TRow': False}),
    ('Q_LOGGING_CATEGORY(lcThing, "velmor.thing", QtWarningMsg)\n\nnamespace {\nconstexpr double DegToRad = 0.1;\n}\n',
     {'DegToRad': False}),
    ('namespace {\nconst TKeys DrKeys{cgDr, "A", "B"};\nstd::atomic<int> gState{0};\n}\n',
     {'DrKeys': False, 'gState': False}),
    ('namespace vl {\nnamespace {\ntemplate <class T>\nT *Make(int n)\n{\n    return new T(n);\n}\n}\n'
     'void Public() {}\n} // namespace vl\nint TThing::Member() { return 0; }\nTEST(Suite, Case) {}\n',
     {'Make': True}),
    ('namespace {\n__attribute__((target("avx2"))) inline int Wide(int x)\n{\n    return x;\n}\n}\n'
     '__attribute__((always_inline)) inline void TThing::Step() {}\n',
     {'Wide': True}),
]


def self_test():
    failed = 0
    for source, expected in SELF_TEST:
        got = local_names(source)
        if got != expected:
            failed += 1
            print(f'expected {expected}, got {got} for:\n{source}')
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    names = collections.defaultdict(lambda: collections.defaultdict(list))
    for top in ('src', 'server', 'tests'):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for f in sorted(files):
                if not f.endswith('.cpp'):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, ROOT)
                with open(path, encoding='utf-8', errors='replace') as fh:
                    for n, is_function in local_names(fh.read()).items():
                        names[batch_of(rel)][(n, is_function)].append(rel)
    bad = 0
    for batch, byname in sorted(names.items()):
        for (n, is_function), files in sorted(byname.items()):
            if len(files) > 1:
                bad += 1
                what = 'function' if is_function else 'name'
                print(f'{batch}: local {what} "{n}" in {", ".join(files)}')
    if bad:
        print(f'{bad} name(s) local to several sources of one folder: rename them or share one definition')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
