#!/usr/bin/env python3
"""The lock check: Clang's thread-safety analysis over the annotated sources.

Every source of the build (compile_commands.json) below the given folders is
compiled by clang++ with its own flags, -fsyntax-only and only -Wthread-safety
(with -Wthread-safety-reference-return where clang has it), as errors. So a
member GUARDED_BY a lock read without it, a REQUIRES function called without
the lock, a lock left held, or a guarded member handed out by reference fails
the tests. Other compilers' warnings stay with the build; this check reports
nothing else.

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

In a checked folder every lock is one of the checked types: a plain lock
(std::mutex, std::lock_guard, std::condition_variable, std::counting_semaphore
and their kin, pthread_mutex_t, sem_t and theirs) is a fault of its own, which
the analysis cannot see. The compiler finds them by type, however they are
spelled: every unit starts with plain_locks.h, which marks them deprecated,
and each warning of that mark is a fault, outside the files PLAIN_LOCK_OWNERS
allows one (the checked types' own header, which is built on them, and the
locks that live in memory shared between processes). The folders above the
platform layer are checked whole; the platform's areas one by one (platform/kernel
and platform/tests/kernel, say).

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

CXX_SOURCES = ('.cpp', '.cc', '.cxx')
# Flags of the build compiler that clang++ must not see: output, warnings, and
# GCC's precompiled headers. Optimisation, debug information and position
# independence change nothing the analysis sees, and would keep a unit from
# sharing the precompiled header.
DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}
DROPPED_PREFIXES = ('-W', '-fdiagnostics-color', '-Winvalid-pch', '-O', '-g')
DROPPED = {'-c', '-MD', '-MMD', '-fPIC', '-fPIE', '-fpic', '-fpie'}
# The plain locks' mark is a warning: the check reads it (other deprecations
# are the build's business).
CLANG_FLAGS = ['-fsyntax-only', '-Wno-everything', '-Wthread-safety', '-Werror', '-fno-color-diagnostics',
               '-Wdeprecated-declarations', '-Wno-error=deprecated-declarations']
# Parts of the analysis that only newer clangs have: a guarded member returned
# by reference (clang 17 on; -Wthread-safety-reference, in -Wthread-safety,
# already covers one passed by reference).
NEWER_FLAGS = ['-Wthread-safety-reference-return']


def enable_newer_flags(clang):
    """Adds to CLANG_FLAGS those of NEWER_FLAGS this clang knows; answers them."""
    known = []
    for flag in NEWER_FLAGS:
        result = subprocess.run([clang, '-x', 'c++', '-fsyntax-only', '-Werror=unknown-warning-option', flag,
                                 os.devnull], capture_output=True, text=True)
        if result.returncode == 0:
            known.append(flag)
            if flag not in CLANG_FLAGS:
                CLANG_FLAGS.append(flag)
    return known


# Put first into every unit: marks the plain locks deprecated (see there).
PLAIN_LOCKS_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'plain_locks.h')
PLAIN_LOCK_TEXT = 'a lock the analysis cannot see'
PLAIN_LOCK_WARNING = re.compile(r"^(.*?):(\d+):(\d+): warning: '([^']*)' is deprecated: " + PLAIN_LOCK_TEXT, re.M)
# The files allowed a plain lock, and why.
PLAIN_LOCK_OWNERS = {
    # The checked types are built on the standard ones.
    os.path.join('platform', 'include', 'checked_mutex.h'),
    os.path.join('platform', 'include', 'checked_condvar.h'),
    # Robust locks in files mapped by every program of the suite: a lock
    # shared between processes is a POSIX one.
    os.path.join('platform', 'kernel', 'NamedObjects.cpp'),
    os.path.join('platform', 'user', 'SharedWindowTable.cpp'),
}


def plain_lock_faults(output, root, directory):
    """The warnings of plain locks in `output` (a compile run in `directory`),
    outside the files allowed one, as errors."""
    faults = []
    for match in PLAIN_LOCK_WARNING.finditer(output):
        path = os.path.realpath(os.path.join(directory, match.group(1)))
        if os.path.relpath(path, root) in PLAIN_LOCK_OWNERS:
            continue
        faults.append('%s:%s:%s: error: %s is %s; locks are lum::Mutex, lum::MutexLock and lum::CondVar '
                      '(checked_mutex.h, checked_condvar.h; env/Mutex.h and env/CondVar.h above the platform layer) with what '
                      'they guard annotated' % (path, match.group(2), match.group(3), match.group(4), PLAIN_LOCK_TEXT))
    return faults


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
               '"checked_mutex.h"', '"checked_condvar.h"']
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
            stream.writelines('#include %s\n' % name for name in ['"%s"' % PLAIN_LOCKS_HEADER] + headers + extra)
        out = pch_path(folder, kind)
        flags = [w for w in CLANG_FLAGS if w != '-fsyntax-only']
        result = subprocess.run([clang] + pch_flags(root, kind) + flags + ['-x', 'c++-header', header, '-o', out],
                                capture_output=True, text=True)
        plain = plain_lock_faults(result.stdout + result.stderr, root, folder)
        if plain:
            print('\n'.join(plain))
            code = 1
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
    plain = ['-include', PLAIN_LOCKS_HEADER]  # in the precompiled header, where there is one
    options = pch_options(command, pch)
    result = subprocess.run(command + (options or plain) + [source], cwd=cwd, capture_output=True, text=True)
    output = result.stdout + result.stderr
    if fall_back and options and result.returncode != 0 and not only_lock_faults(output):
        result = subprocess.run(command + plain + [source], cwd=cwd, capture_output=True, text=True)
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
    folders = [os.path.join(root, folder) + os.sep for folder in args.folders]
    seen, chosen = set(), []
    for entry in [one for unit in entries for one in expand_unity(unit)]:
        path = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        if path in seen or not any(path.startswith(folder) for folder in folders) or not path.endswith(CXX_SOURCES):
            continue
        seen.add(path)
        chosen.append(entry)
    enable_newer_flags(clang)

    groups = {}
    for entry in chosen:
        groups.setdefault(flags_key(entry, clang), []).append(entry)
    faults = plain = 0
    with tempfile.TemporaryDirectory(prefix='lum-lock-check-') as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for group, results in zip(groups.values(),
                                  pool.map(lambda group: check_unit(group, clang, scratch, pch), groups.values())):
            for _, code, output in results:
                found = plain_lock_faults(output, root, group[0]['directory'])
                plain += len(found)
                if code != 0 or found:
                    faults += 1
                    print('\n'.join(found + [output.rstrip()]) if code != 0 else '\n'.join(found))
    names = ' '.join(args.folders)
    if faults:
        print('check_thread_safety: %d compiles of the %d sources in %s break their lock rules (%d plain locks)'
              % (faults, len(chosen), names, plain))
        return 1
    print('check_thread_safety: %d sources in %s keep their lock rules' % (len(chosen), names))
    return 0


if __name__ == '__main__':
    sys.exit(main())
