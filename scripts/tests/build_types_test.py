#!/usr/bin/env python3
"""Every build type the project defines flags for (CMakeLists.txt), names in a
preset or builds in the CI (.ci/run) is configured in a folder of its own, and
must reach the compiler with its flags: project() makes an empty cache entry
for the flags of the build type it is configured with, so flags given after it
without FORCE silently leave that type unoptimised and with assertions.
Built with GCC, each also makes warnings errors in our own code, and names no
third-party folder as its own (-I rather than -isystem).

build_types_test.py --root SOURCE [--cmake CMAKE]"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

# Types CMake itself gives flags; any other the project must give its own.
BUILTIN = {'DEBUG', 'RELEASE', 'RELWITHDEBINFO', 'MINSIZEREL'}


def project_build_types(root):
    """The build types the project names, as it spells them (CMake upper-cases
    a type for its flag variables)."""
    types = {}
    with open(os.path.join(root, '.ci', 'run')) as f:
        for name in re.findall(r'LUM_BUILD_TYPE:-([A-Za-z0-9_]+)', f.read()):
            types.setdefault(name.upper(), name)
    with open(os.path.join(root, 'CMakePresets.json')) as f:
        for preset in json.load(f).get('configurePresets', []):
            name = preset.get('cacheVariables', {}).get('CMAKE_BUILD_TYPE')
            if name:
                types.setdefault(name.upper(), name)
    with open(os.path.join(root, 'CMakeLists.txt')) as f:
        for name in re.findall(r'CMAKE_(?:C|CXX)_FLAGS_([A-Za-z0-9_]+)', f.read()):
            types.setdefault(name.upper(), name)
    return sorted(types.values())


def cache_values(build):
    values = {}
    with open(os.path.join(build, 'CMakeCache.txt')) as f:
        for line in f:
            m = re.match(r'([A-Za-z0-9_]+):[A-Z]+=(.*)$', line.rstrip('\n'))
            if m:
                values[m.group(1)] = m.group(2)
    return values


def compiler_id(build):
    """The C++ compiler's id as CMake found it ("GNU", "Clang"), or ''."""
    files = os.path.join(build, 'CMakeFiles')
    for version in sorted(os.listdir(files)):
        path = os.path.join(files, version, 'CMakeCXXCompiler.cmake')
        if os.path.isfile(path):
            with open(path) as f:
                m = re.search(r'set\(CMAKE_CXX_COMPILER_ID "([^"]*)"\)', f.read())
            if m:
                return m.group(1)
    return ''


def include_folders(words):
    """The folders a command names with -I (not -isystem)."""
    folders = []
    for i, word in enumerate(words):
        if word == '-I' and i + 1 < len(words):
            folders.append(words[i + 1])
        elif word.startswith('-I') and len(word) > 2:
            folders.append(word[2:])
    return folders


def warning_faults(build_type, build, root, commands):
    """With GCC, the compiler of the CI and the landings, every source of ours
    compiles with warnings as errors; and in every build only our own folders
    are -I: a third-party folder must come as -isystem (an imported target),
    where its headers' warnings are not ours to mend."""
    faults = []
    werror = compiler_id(build) == 'GNU'
    for entry in commands:
        words = entry.get('command', '').split() or entry.get('arguments', [])
        if werror and '-Werror' not in words:
            faults.append('%s: %s compiles with warnings that are not errors' % (build_type, entry['file']))
            werror = False  # one is enough to say it
        for folder in include_folders(words):
            folder = os.path.realpath(os.path.join(entry.get('directory', build), folder))
            if not any(folder == top or folder.startswith(top + os.sep)
                       for top in (os.path.realpath(root), os.path.realpath(build))):
                faults.append('%s: %s includes a folder outside the project as its own (-I%s): '
                              'third-party headers come through imported targets (-isystem)'
                              % (build_type, entry['file'], folder))
    return faults


def check_type(root, cmake, build_type, scratch):
    """Faults of one build type, as strings (none when it is sound)."""
    build = os.path.join(scratch, build_type)
    # Tests and benchmarks are left out: the libraries are what the program
    # runs, and leaving the rest out keeps the configure short.
    run = subprocess.run([cmake, '-S', root, '-B', build, '-G', 'Ninja',
                          '-DCMAKE_BUILD_TYPE=' + build_type,
                          '-DLUM_BUILD_TESTS=OFF', '-DLUM_BUILD_BENCH=OFF'],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        return ['%s: configuring failed:\n%s' % (build_type, run.stdout[-3000:])]
    faults = []
    cache = cache_values(build)
    upper = build_type.upper()
    for lang in ('C', 'CXX'):
        flags = cache.get('CMAKE_%s_FLAGS_%s' % (lang, upper), '').strip()
        if not flags:
            faults.append('%s: CMAKE_%s_FLAGS_%s is empty' % (build_type, lang, upper))
    if upper == 'DEBUG':
        return faults
    with open(os.path.join(build, 'compile_commands.json')) as f:
        commands = json.load(f)
    faults += warning_faults(build_type, build, root, commands)
    # Every build type but Debug is one the program may ship or be measured
    # with: its library sources must compile optimised and without assertions.
    for entry in commands:
        if '/platform/' not in entry['file'] and '/env/' not in entry['file']:
            continue
        words = entry.get('command', '').split() or entry.get('arguments', [])
        levels = [w for w in words if re.fullmatch(r'-O([0-9sz]|g|fast)?', w)]
        if not levels or levels[-1] in ('-O0', '-Og'):
            faults.append('%s: %s compiles without optimisation' % (build_type, entry['file']))
            break
        if '-DNDEBUG' not in words:
            faults.append('%s: %s compiles with assertions' % (build_type, entry['file']))
            break
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--cmake', default='cmake')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    # The project's own types, and the one scripts/build configures by default.
    types = [t for t in project_build_types(root)
             if t.upper() not in BUILTIN or t.upper() == 'RELWITHDEBINFO']
    scratch = tempfile.mkdtemp(prefix='build-types-')
    try:
        # The configures mostly wait for the disk: side by side.
        with concurrent.futures.ThreadPoolExecutor() as pool:
            results = list(pool.map(lambda t: check_type(root, args.cmake, t, scratch), types))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for build_type, found in zip(types, results):
        print('%s: %s' % (build_type, '; '.join(found) if found else 'flags in effect'))
    return 1 if any(results) else 0


if __name__ == '__main__':
    sys.exit(main())
