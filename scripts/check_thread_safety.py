#!/usr/bin/env python3
"""The lock check: Clang's thread-safety analysis over the annotated sources.

Every source of the build (compile_commands.json) below the given folders that
reaches the lock types (checked_mutex.h of the platform layer, which env/Mutex.h
stands for above it) through its includes is compiled by clang++ with its own
flags, -fsyntax-only and only -Wthread-safety, as errors. So a member
GUARDED_BY a lock read without it, a REQUIRES function called without the lock,
or a lock left held fails the tests. Other compilers' warnings stay with the
build; this check reports nothing else.

Most of a source's check is parsing the headers it shares with its neighbours,
so the sources of one target and one folder that share their flags are
checked together, as one unit that includes them all (the build's own unity
units follow the same folder rule, so their names do not clash): the analysis
looks at each function on its own and reports it under its own file and line.
A source that cannot share a unit (it keeps a helper under the name another
file gave its own) makes the unit fail with an error of another kind; the
sources the compiler blames are then checked alone and the rest together again
(a unit whose errors name none of its sources is halved).

The headers nearly every unit parses (the standard library's, the platform
layer's, GoogleTest's, the lock types) are compiled once into a clang
precompiled header (--make-pch, a test fixture of the folders' checks) under
the same analysis, and units whose flags allow it start from it. A unit that
fails with it for anything but a lock fault is compiled again without it.

In a checked folder every lock is one of the checked types: a plain standard
lock (std::mutex, std::lock_guard, std::condition_variable and their kin) in
any source or header of it is a fault of its own, found by reading the files
(the analysis cannot see such a lock, and a file using only one would not even
reach the lock types). Only the checked types' own header, which is built on
them, uses them. The folders above the platform layer are checked whole; the
platform's areas one by one, as their locks are annotated (platform/kernel and
platform/tests/kernel, say).

Exits 1 with the compiler's report for each faulty source, 2 when clang++ is
missing (scripts/setup installs it).
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LOCK_HEADERS = (os.path.join('env', 'Mutex.h'), os.path.join('platform', 'include', 'checked_mutex.h'))
# Flags of the build compiler that clang++ must not see: output, warnings, and
# GCC's precompiled headers. Optimisation, debug information and position
# independence change nothing the analysis sees, and would keep a unit from
# sharing the precompiled header.
DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}
DROPPED_PREFIXES = ('-W', '-fdiagnostics-color', '-Winvalid-pch', '-O', '-g')
DROPPED = {'-c', '-MD', '-MMD', '-fPIC', '-fPIE', '-fpic', '-fpie'}
CLANG_FLAGS = ['-fsyntax-only', '-Wno-everything', '-Wthread-safety', '-Werror', '-fno-color-diagnostics']


# The standard locks the analysis cannot see, and the files allowed them.
PLAIN_LOCK = re.compile(r'\bstd::(?:(?:recursive_|timed_|recursive_timed_|shared_|shared_timed_)?mutex|lock_guard'
                        r'|unique_lock|scoped_lock|shared_lock|condition_variable(?:_any)?)\b')
PLAIN_LOCK_OWNERS = {os.path.join('platform', 'include', 'checked_mutex.h')}
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx', '.inl')
# Comments, and string and character literals, whose text is not code.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def blank(match):
    """The match with everything but its line ends blanked, so that lines and columns stay."""
    return re.sub(r'[^\n]', ' ', match.group(0))


def plain_locks(root, folder):
    """The places of plain standard locks in the sources and headers below
    `folder` (a build folder inside it is skipped), as compiler-style errors."""
    faults = []
    for path, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = sorted(d for d in dirs if not os.path.isfile(os.path.join(path, d, 'CMakeCache.txt')))
        for name in sorted(files):
            full = os.path.join(path, name)
            if not name.endswith(SOURCE_SUFFIXES) or os.path.relpath(full, root) in PLAIN_LOCK_OWNERS:
                continue
            with open(full, encoding='utf-8', errors='replace') as stream:
                code = NOT_CODE.sub(blank, stream.read())
            for match in PLAIN_LOCK.finditer(code):
                line = code.count('\n', 0, match.start()) + 1
                column = match.start() - code.rfind('\n', 0, match.start())
                faults.append('%s:%d:%d: error: %s is a lock the analysis cannot see; locks are lum::Mutex, '
                              'lum::MutexLock and lum::CondVar (checked_mutex.h; env/Mutex.h and env/CondVar.h '
                              'above the platform layer) with what they guard annotated'
                              % (full, line, column, match.group(0)))
    return faults


class Includes:
    """The project files a file reaches through its quoted includes."""

    def __init__(self, root):
        self.root = root
        self.public = os.path.join(root, 'platform', 'include')
        # The platform's areas include each other's private headers from here ("user/Window.h").
        self.platform = os.path.join(root, 'platform')
        self.reaches = {}

    def resolve(self, path, name):
        for folder in (os.path.dirname(path), self.root, self.public, self.platform):
            full = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(full):
                return full
        return None

    def reaches_lock(self, path, stack=()):
        if path in self.reaches:
            return self.reaches[path]
        if path in stack:
            return False
        found = any(path.endswith(os.sep + header) for header in LOCK_HEADERS)
        if not found:
            try:
                with open(path, encoding='utf-8', errors='replace') as stream:
                    text = stream.read()
            except OSError:
                text = ''
            for name in INCLUDE.findall(text):
                target = self.resolve(path, name)
                if target and self.reaches_lock(target, stack + (path,)):
                    found = True
                    break
        self.reaches[path] = found
        return found


def clang_command(entry, clang):
    if 'arguments' in entry:
        words = list(entry['arguments'])
    else:
        words = shlex.split(entry['command'])
    out = [clang]
    skip = False
    words = words[1:]
    for i, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word in DROPPED_WITH_VALUE:
            skip = True
            continue
        if word in DROPPED or word.startswith(DROPPED_PREFIXES):
            continue
        # CMake's precompiled header: GCC's form of it means nothing to clang.
        if word == '-include' and i + 1 < len(words) and 'cmake_pch' in words[i + 1]:
            skip = True
            continue
        out.append(word)
    return out + CLANG_FLAGS


# The precompiled headers: the headers most units share, and for the test
# programs' units (their flags define GTEST_DEFINE) GoogleTest's as well.
PCH_HEADERS = ['<algorithm>', '<atomic>', '<chrono>', '<cstdio>', '<cstdlib>', '<cstring>', '<filesystem>',
               '<fstream>', '<functional>', '<map>', '<memory>', '<mutex>', '<set>', '<string>', '<thread>',
               '<vector>', '"kernel.h"', '"gdi.h"', '"user.h"', '"shell.h"', '"afxwin.h"', '"duzo_image.h"',
               '"checked_mutex.h"']
GTEST_DEFINE = '-DGTEST_HAS_PTHREAD=1'
# The platform library's units are compiled with -pthread (its third-party
# libraries ask for it), which a header precompiled without it does not fit:
# they have one of their own.
PTHREAD = '-pthread'
PCH_KINDS = {'base': ([], []), 'gtest': ([GTEST_DEFINE], ['<gtest/gtest.h>', '<gmock/gmock.h>']),
             'pthread': ([PTHREAD], [])}
PCH_STD = '-std=c++20'


def pch_flags(root, kind):
    return [PCH_STD, '-I' + root, '-I' + os.path.join(root, 'platform', 'include')] + PCH_KINDS[kind][0]


def pch_path(folder, kind):
    return os.path.join(folder, 'lock-check-%s.pch' % kind)


def make_pch(root, folder, clang, headers=PCH_HEADERS, kinds=PCH_KINDS):
    """Compiles the precompiled headers into `folder`, under the lock analysis
    (the headers' own functions are checked here, not in the units). Answers
    1 when the headers break their lock rules; a header that fails for another
    reason only leaves its units without the precompiled header."""
    os.makedirs(folder, exist_ok=True)
    code = 0
    for kind, (_, extra) in kinds.items():
        header = os.path.join(folder, 'lock-check-%s.h' % kind)
        with open(header, 'w', encoding='utf-8') as stream:
            stream.writelines('#include %s\n' % name for name in headers + extra)
        out = pch_path(folder, kind)
        flags = [w for w in CLANG_FLAGS if w != '-fsyntax-only']
        result = subprocess.run([clang] + pch_flags(root, kind) + flags + ['-x', 'c++-header', header, '-o', out],
                                capture_output=True, text=True)
        if result.returncode != 0:
            if os.path.exists(out):
                os.unlink(out)
            print((result.stdout + result.stderr).rstrip())
            if only_lock_faults(result.stdout + result.stderr):
                code = 1
            else:
                print('check_thread_safety: the %s precompiled header failed; units go without it' % kind)
    return code


def pch_options(command, pch):
    """The options that start a clang command from the precompiled header,
    when its flags allow it: only definitions, include folders, -pthread and
    the header's language standard, among them all of the header's own."""
    if not pch:
        return []
    flags = [w for w in command[1:] if w not in CLANG_FLAGS]
    for option, value in zip(['-std'] + flags, flags):
        if (option != '-isystem' and value != '-isystem' and not value.startswith(('-D', '-I'))
                and value not in (PCH_STD, PTHREAD)):
            return []
    if PTHREAD in flags:
        if GTEST_DEFINE in flags:
            return []
        kind = 'pthread'
    else:
        kind = 'gtest' if GTEST_DEFINE in flags else 'base'
    path = pch_path(pch['folder'], kind)
    if not set(pch_flags(pch['root'], kind)) <= set(flags) or not os.path.isfile(path):
        return []
    return ['-include-pch', path]


def run_clang(command, source, cwd, pch, fall_back=True):
    """Runs `command` on `source`, from the precompiled header when it can;
    with `fall_back`, a compile that fails with it for anything but a lock
    fault runs again without it (a header out of date, a name a source gives
    a macro of it)."""
    options = pch_options(command, pch)
    result = subprocess.run(command + options + [source], cwd=cwd, capture_output=True, text=True)
    output = result.stdout + result.stderr
    if fall_back and options and result.returncode != 0 and not only_lock_faults(output):
        result = subprocess.run(command + [source], cwd=cwd, capture_output=True, text=True)
        output = result.stdout + result.stderr
    return result.returncode, output


def command_of(entry, clang):
    """The entry's clang command without its source."""
    return [w for w in clang_command(entry, clang) if w != entry['file']]


def check(entry, clang, pch=None):
    command = command_of(entry, clang)
    code, output = run_clang(command, entry['file'], entry['directory'], pch)
    return entry['file'], code, output


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def expand_unity(entry):
    """The build's own unity sources (test programs compile several files to a
    unit) stand for the files they include: each is checked as a source of its
    own folder, with the unit's flags."""
    path = source_path(entry)
    if not re.search(r'/Unity/unity_[^/]*\.(cxx|c)$', path):
        return [entry]
    with open(path, encoding='utf-8') as stream:
        names = UNITY_INCLUDE.findall(stream.read())
    return [dict(entry, file=name, command=entry['command'].replace(entry['file'], name))
            if 'command' in entry else
            dict(entry, file=name, arguments=[name if w == entry['file'] else w for w in entry['arguments']])
            for name in names]


def source_path(entry):
    return os.path.realpath(os.path.join(entry['directory'], entry['file']))


def target_of(entry):
    """The build target a source belongs to, from its object's folder (CMake's "<target>.dir")."""
    words = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
    for option, value in zip(words, words[1:]):
        if option == '-o':
            match = re.search(r'([^/]+)\.dir/', value)
            return match.group(1) if match else os.path.dirname(value)
    return ''


def flags_key(entry, clang):
    """The entry's target, folder and clang command without its source:
    sources with equal keys can share a unit (sources of different programs
    would clash on their main functions, sources of different folders on the
    names each keeps to itself, which only a folder keeps apart)."""
    path = source_path(entry)
    words = [w for w in clang_command(entry, clang)
             if w != entry['file'] and os.path.realpath(os.path.join(entry['directory'], w)) != path]
    return entry['directory'], target_of(entry), os.path.dirname(path), tuple(words)


ERROR = re.compile(r'^(.*?):\d+:\d+: (?:fatal )?error: ', re.M)


ANY_ERROR = re.compile(r'(^|: )(fatal )?error: ')


def only_lock_faults(output):
    """Whether every error the compiler reported, with a place or without
    (an unreadable precompiled header), is one of the lock analysis'."""
    errors = [line for line in output.splitlines() if ANY_ERROR.search(line)]
    return bool(errors) and all('-Wthread-safety' in line for line in errors)


def clashing(entries, output):
    """The sources of a unit that the compiler blamed for errors other than lock faults."""
    directory = entries[0]['directory']
    blamed = {os.path.realpath(os.path.join(directory, match.group(1)))
              for match in ERROR.finditer(output) if '-Wthread-safety' not in match.group(0)}
    return [entry for entry in entries if source_path(entry) in blamed]


def compile_unit(entries, clang, scratch, pch=None):
    with tempfile.NamedTemporaryFile('w', suffix='.cpp', dir=scratch, delete=False) as stream:
        for entry in entries:
            stream.write('#include "%s"\n' % source_path(entry))
        unit = stream.name
    first = entries[0]
    code, output = run_clang(command_of(first, clang), unit, first['directory'], pch, fall_back=False)
    os.unlink(unit)
    return code, output


def check_unit(entries, clang, scratch, pch=None):
    """Checks the sources of one flag group together. A source the compiler
    blames for an error other than a lock fault (it clashes with another) is
    checked alone and the rest together again; when the errors name no source
    of the unit, it is compiled again without the precompiled header (if it
    had one), and then halved. Answers (sources, code, output) of each compile
    whose result stands."""
    results = []
    while len(entries) > 1:
        code, output = compile_unit(entries, clang, scratch, pch)
        if code == 0 or only_lock_faults(output):
            return results + [(' '.join(entry['file'] for entry in entries), code, output)]
        apart = clashing(entries, output)
        if not apart and pch_options(command_of(entries[0], clang), pch):
            pch = None
            continue
        if not apart or len(apart) == len(entries):
            half = len(entries) // 2
            return (results + check_unit(entries[:half], clang, scratch, pch)
                    + check_unit(entries[half:], clang, scratch, pch))
        results += [check(entry, clang, pch) for entry in apart]
        entries = [entry for entry in entries if entry not in apart]
    return results + [check(entry, clang, pch) for entry in entries]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True)
    parser.add_argument('--build', required=True, help='the build folder, with compile_commands.json')
    parser.add_argument('--jobs', type=int, default=2)
    parser.add_argument('--pch', help='the folder of the precompiled headers, when there are any')
    parser.add_argument('--make-pch', action='store_true', help='compile the precompiled headers into --pch and stop')
    parser.add_argument('folders', nargs='*', help='folders of the repository to check')
    args = parser.parse_args()

    clang = shutil.which('clang++')
    if not clang:
        print('check_thread_safety: clang++ is missing; scripts/setup installs it (package clang)')
        return 2
    root = os.path.realpath(args.root)
    if args.make_pch:
        return make_pch(root, os.path.realpath(args.pch), clang)
    pch = {'root': root, 'folder': os.path.realpath(args.pch)} if args.pch else None
    with open(os.path.join(args.build, 'compile_commands.json'), encoding='utf-8') as stream:
        entries = json.load(stream)
    includes = Includes(root)
    folders = [os.path.join(root, folder) + os.sep for folder in args.folders]
    seen, chosen = set(), []
    for entry in [one for unit in entries for one in expand_unity(unit)]:
        path = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        if path in seen or not any(path.startswith(folder) for folder in folders):
            continue
        seen.add(path)
        if includes.reaches_lock(path):
            chosen.append(entry)

    groups = {}
    for entry in chosen:
        groups.setdefault(flags_key(entry, clang), []).append(entry)
    plain = [fault for folder in args.folders for fault in plain_locks(root, folder)]
    for fault in plain:
        print(fault)
    faults = len(plain)
    with tempfile.TemporaryDirectory(prefix='lum-lock-check-') as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for results in pool.map(lambda group: check_unit(group, clang, scratch, pch), groups.values()):
            for _, code, output in results:
                if code != 0:
                    faults += 1
                    print(output.rstrip())
    names = ' '.join(args.folders)
    if faults:
        print('check_thread_safety: %d plain locks and %d compiles of the %d annotated sources in %s break '
              'their lock rules' % (len(plain), faults - len(plain), len(chosen), names))
        return 1
    print('check_thread_safety: %d annotated sources in %s keep their lock rules' % (len(chosen), names))
    return 0


if __name__ == '__main__':
    sys.exit(main())
