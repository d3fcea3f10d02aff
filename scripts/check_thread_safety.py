#!/usr/bin/env python3
"""The lock check: Clang's thread-safety analysis over the annotated sources.

Every source of the build (compile_commands.json) below the given folders that
reaches env/Mutex.h through its includes is compiled by clang++ with its own
flags, -fsyntax-only and only -Wthread-safety, as errors. So a member
GUARDED_BY a lock read without it, a REQUIRES function called without the lock,
or a lock left held fails the tests. Other compilers' warnings stay with the
build; this check reports nothing else.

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

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LOCK_HEADER = os.path.join('env', 'Mutex.h')
# Flags of the build compiler that clang++ must not see: output, warnings, and
# GCC's precompiled headers.
DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}
DROPPED_PREFIXES = ('-W', '-fdiagnostics-color', '-Winvalid-pch')
CLANG_FLAGS = ['-fsyntax-only', '-Wno-everything', '-Wthread-safety', '-Werror', '-fno-color-diagnostics']


class Includes:
    """The project files a file reaches through its quoted includes."""

    def __init__(self, root):
        self.root = root
        self.public = os.path.join(root, 'platform', 'include')
        self.reaches = {}

    def resolve(self, path, name):
        for folder in (os.path.dirname(path), self.root, self.public):
            full = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(full):
                return full
        return None

    def reaches_lock(self, path, stack=()):
        if path in self.reaches:
            return self.reaches[path]
        if path in stack:
            return False
        found = path.endswith(os.sep + LOCK_HEADER)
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
        if word in ('-c', '-MD', '-MMD') or word.startswith(DROPPED_PREFIXES):
            continue
        # CMake's precompiled header: GCC's form of it means nothing to clang.
        if word == '-include' and i + 1 < len(words) and 'cmake_pch' in words[i + 1]:
            skip = True
            continue
        out.append(word)
    return out + CLANG_FLAGS


def check(entry, clang):
    command = clang_command(entry, clang)
    result = subprocess.run(command, cwd=entry['directory'], capture_output=True, text=True)
    return entry['file'], result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True)
    parser.add_argument('--build', required=True, help='the build folder, with compile_commands.json')
    parser.add_argument('--jobs', type=int, default=2)
    parser.add_argument('folders', nargs='+', help='folders of the repository to check')
    args = parser.parse_args()

    clang = shutil.which('clang++')
    if not clang:
        print('check_thread_safety: clang++ is missing; scripts/setup installs it (package clang)')
        return 2
    root = os.path.realpath(args.root)
    with open(os.path.join(args.build, 'compile_commands.json'), encoding='utf-8') as stream:
        entries = json.load(stream)
    includes = Includes(root)
    folders = [os.path.join(root, folder) + os.sep for folder in args.folders]
    seen, chosen = set(), []
    for entry in entries:
        path = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        if path in seen or not any(path.startswith(folder) for folder in folders):
            continue
        seen.add(path)
        if includes.reaches_lock(path):
            chosen.append(entry)

    faults = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for file, code, output in pool.map(lambda e: check(e, clang), chosen):
            if code != 0:
                faults += 1
                print(output.rstrip())
    names = ' '.join(args.folders)
    if faults:
        print('check_thread_safety: %d of %d annotated sources in %s break their lock rules'
              % (faults, len(chosen), names))
        return 1
    print('check_thread_safety: %d annotated sources in %s keep their lock rules' % (len(chosen), names))
    return 0


if __name__ == '__main__':
    sys.exit(main())
