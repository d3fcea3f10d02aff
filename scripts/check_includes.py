#!/usr/bin/env python3
"""The include check: every file includes only what its library depends on.

The build writes its targets (lum_write_target_map in cmake/Lumarchive.cmake):
a layer is a library of one folder (lum_library, and platform/) with the
layers it links. Then:

- A file of a layer includes headers of its own layer and of the layers its
  library lists directly (DEPS), never ones reached only through another.
  Everyone may include platform's public headers (platform/include) and the
  resource id headers (resources/*.h).
- A test file (below a tests/ folder) includes anything its test programs link,
  directly or not, with the test-support headers of those layers' tests/.
- platform's private headers (platform/<area>/) are included by platform
  itself, and by targets that put platform/ on their include path.
- platform's public headers include nothing but one another.
- A third-party header is included only by a target that links its library,
  directly or through another third-party library (Qt6::Widgets brings
  Qt6::Gui's headers), and never by platform's public headers. Which library
  a header belongs to comes from the libraries the build links (the imported
  targets of lum_targets.tsv), not from a list of names: a header lies in one
  of the library's own include folders, or the Debian package that installed
  it also installed the library's file (cups/cups.h and libcups.so). Headers
  of the compiler, the C library and the kernel are everyone's.
- A layer lists no dependency that none of its files include.
- The layers keep the order of LAYERS (at the root): every library of the
  build is listed there in its folder, and a library's DEPS name only
  libraries listed before it, so none reaches up and none closes a circle.
- platform's areas (platform/<area>/) keep the order LAYERS gives them: a file
  of an area includes private headers of its own area and of areas listed
  before it, or an include that LAYERS lists as running against the order
  (one that is gone must leave the list too).

Exits 1 and prints file:line: reason for each fault.
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.h', '.hpp')
SKIPPED_DIRS = {'.git', '__pycache__'}

# The packages whose headers every file may include: the compiler's, the C
# library's and the kernel's.
STANDARD_PACKAGES = re.compile(r'^(libc6-dev|linux-libc-dev|libc-dev-bin|libstdc\+\+-\d+-dev|libgcc-\d+-dev'
                               r'|gcc-\d+|g\+\+-\d+|libclang-common-\d+-dev)$')

GENEX = re.compile(r'\$<[A-Z_]+:([^<>]*)>')

ORDER_FILE = 'LAYERS'
SECTIONS = ('libraries', 'platform areas', 'platform includes against the order')


class LayerOrder:
    """LAYERS: the libraries lowest first, each with its folder; platform's
    areas lowest first; the includes between areas that run against that
    order today. Lines not understood are faults of their own."""

    def __init__(self, path):
        self.path = path
        self.libraries = []  # (name, folder, line)
        self.areas = []  # (name, line)
        self.upward = {}  # (file, header), relative to the root -> line
        self.faults = []
        if not os.path.isfile(path):
            self.faults.append('%s: missing: it gives the order of the layers' % ORDER_FILE)
            return
        section = None
        with open(path, encoding='utf-8') as stream:
            for number, line in enumerate(stream, 1):
                words = line.split('#', 1)[0].split()
                if not words:
                    continue
                where = '%s:%d' % (ORDER_FILE, number)
                heading = re.fullmatch(r'\[(.*)\]', ' '.join(words))
                if heading:
                    section = heading.group(1)
                    if section not in SECTIONS:
                        self.faults.append('%s: unknown section [%s]' % (where, section))
                elif section == 'libraries' and len(words) == 2:
                    self.libraries.append((words[0], os.path.normpath(words[1]), number))
                elif section == 'platform areas' and len(words) == 1:
                    self.areas.append((words[0], number))
                elif section == 'platform includes against the order' and len(words) == 2:
                    self.upward[(os.path.normpath(words[0]), os.path.normpath(words[1]))] = number
                else:
                    self.faults.append('%s: not a line of [%s]: %s' % (where, section, line.strip()))
        self.library_rank = {}
        for rank, (name, _, number) in enumerate(self.libraries):
            if name in self.library_rank:
                self.faults.append('%s:%d: %s is listed twice' % (ORDER_FILE, number, name))
            self.library_rank.setdefault(name, rank)
        self.area_rank = {}
        for rank, (name, number) in enumerate(self.areas):
            if name in self.area_rank:
                self.faults.append('%s:%d: area %s is listed twice' % (ORDER_FILE, number, name))
            self.area_rank.setdefault(name, rank)


def strip_genex(text):
    """$<LINK_ONLY:Qt6::Gui> -> Qt6::Gui; other generator expressions go."""
    previous = None
    while previous != text:
        previous = text
        text = GENEX.sub(r'\1', text)
    return re.sub(r'\$<[^>]*>', '', text)


class Target:
    def __init__(self, fields):
        self.name, self.type, self.dir, layer, sources, links, includes, files = (fields + [''] * 8)[:8]
        self.layer = layer == 'ON'
        self.sources = [s for s in sources.split(',') if s]
        self.links = [strip_genex(l) for l in links.split(',') if l]
        self.includes = [os.path.normpath(strip_genex(i)) for i in includes.split(',') if strip_genex(i)]
        self.files = [f for f in files.split(',') if f]  # an imported target's library files
        # A third-party library (or another name of one).
        self.imported = self.type in ('IMPORTED', 'ALIAS')


SEARCH_DIRS = {}  # compiler -> its folders, asked once per process
KNOWN_PACKAGES = {}  # path -> the packages that installed it (empty: none), asked once per process


def compiler_search_dirs(compiler):
    """The folders the compiler looks in for <...> headers, in its order."""
    if compiler in SEARCH_DIRS:
        return SEARCH_DIRS[compiler]
    result = subprocess.run([compiler, '-x', 'c++', '-E', '-v', os.devnull], capture_output=True, text=True)
    dirs, inside = [], False
    for line in result.stderr.splitlines():
        if line.startswith('#include <...> search starts here'):
            inside = True
        elif line.startswith('End of search list'):
            break
        elif inside:
            dirs.append(os.path.normpath(line.strip()))
    SEARCH_DIRS[compiler] = dirs
    return dirs


def depends_of(packages):
    """The packages each of `packages` depends on (dpkg-query's Depends and
    Pre-Depends, alternatives included), as a dict of package -> set."""
    found = {}
    if not packages:
        return found
    result = subprocess.run(['dpkg-query', '-W', '-f', '${Package}\t${Depends}, ${Pre-Depends}\n']
                            + sorted(packages), capture_output=True, text=True)
    for line in result.stdout.splitlines():
        package, _, depends = line.partition('\t')
        found.setdefault(package, set()).update(
            re.split(r'[\s(:]', word.strip(), 1)[0] for word in re.split(r'[,|]', depends) if word.strip())
    return found


def packages_of(paths):
    """The Debian packages that installed each path (dpkg-query -S), as a dict
    of path -> set of package names; a path no package installed is missing."""
    paths = sorted(set(paths) - set(KNOWN_PACKAGES))
    for path in paths:
        KNOWN_PACKAGES[path] = set()
    for start in range(0, len(paths), 500):
        result = subprocess.run(['dpkg-query', '-S'] + paths[start:start + 500], capture_output=True, text=True)
        for line in result.stdout.splitlines():
            if line.startswith('diversion ') or ': ' not in line:
                continue
            names, path = line.split(': ', 1)
            KNOWN_PACKAGES.setdefault(path.strip(), set()).update(n.split(':')[0].strip() for n in names.split(','))
    return KNOWN_PACKAGES


class ThirdParty:
    """Which third-party library a header outside the project belongs to: the
    imported targets whose own include folders hold it, or whose library files
    came in the Debian package that installed it. The compiler's, the C
    library's and the kernel's headers belong to everyone (None)."""

    def __init__(self, targets, compiler):
        self.imported = {name: t for name, t in targets.items() if t.imported}
        self.search = compiler_search_dirs(compiler)
        self.answers = {}  # name -> ('everyone' | 'owned' | 'unowned' | 'unknown', owners, file, package)

    def own_dirs(self, target):
        return [d for d in target.includes if d not in self.search]

    def closure(self, links):
        """The imported targets reached from `links` through imported ones."""
        seen, stack = set(), [l for l in links if l in self.imported]
        while stack:
            name = stack.pop()
            if name not in seen:
                seen.add(name)
                stack.extend(l for l in self.imported[name].links if l in self.imported)
        return seen

    def classify(self, names):
        """Works out the answers for many names at once (one package query)."""
        located = {}
        for name in set(names) - set(self.answers):
            owners = {t for t, target in self.imported.items()
                      if any(os.path.isfile(os.path.join(d, name)) for d in self.own_dirs(target))}
            if owners:
                self.answers[name] = ('owned', owners, None, None)
                continue
            for folder in self.search:
                full = os.path.normpath(os.path.join(folder, name))
                if os.path.isfile(full):
                    located[name] = full
                    break
            else:
                self.answers[name] = ('unknown', set(), None, None)
        if not located:
            return
        # One query for the headers and the libraries' files: each costs the
        # reading of the whole package database.
        files = {f: name for name, t in self.imported.items() for f in t.files}
        asked = list(located.values()) + list(files)
        found = packages_of(asked + [os.path.realpath(f) for f in asked])
        by_package = {}
        for path, target in files.items():
            for package in found.get(path, set()) | found.get(os.path.realpath(path), set()):
                by_package.setdefault(package, set()).add(target)
        headers = {name: found.get(full, set()) | found.get(os.path.realpath(full), set())
                   for name, full in located.items()}
        # A library's headers may come in a package of their own that depends
        # on the one with the library's file (libpugixml-dev on libpugixml1v5).
        depends = depends_of({p for packages in headers.values() for p in packages
                              if not STANDARD_PACKAGES.match(p) and p not in by_package})
        for name, full in located.items():
            packages = headers[name]
            if any(STANDARD_PACKAGES.match(p) for p in packages):
                self.answers[name] = ('everyone', set(), full, None)
                continue
            owners = {t for p in packages for t in by_package.get(p, ())}
            if not owners:
                owners = {t for p in packages for d in depends.get(p, ()) for t in by_package.get(d, ())}
            package = ', '.join(sorted(packages)) or None
            self.answers[name] = ('owned' if owners else 'unowned', owners, full, package)

    def answer(self, name):
        if name not in self.answers:
            self.classify([name])
        return self.answers[name]


def read_targets(path):
    targets = {}
    with open(path, encoding='utf-8') as stream:
        for line in stream:
            fields = line.rstrip('\n').split('\t')
            if len(fields) >= 3:
                target = Target(fields)
                targets[target.name] = target
    return targets


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def is_test_path(rel):
    return 'tests' in rel.split(os.sep)[:-1]


class Checker:
    def __init__(self, root, targets, compiler='c++'):
        self.root = os.path.realpath(root)
        self.third_party = ThirdParty(targets, compiler)
        self.pending = []  # third-party includes: (where, name, links, in_public)
        targets = {name: t for name, t in targets.items() if not t.imported}
        self.targets = targets
        self.layers = {t.name: t for t in targets.values() if t.layer}
        self.layer_dirs = sorted(((os.path.realpath(t.dir), t.name) for t in self.layers.values()),
                                 key=lambda item: -len(item[0]))
        self.platform_dir = os.path.join(self.root, 'platform')
        self.public_dir = os.path.join(self.platform_dir, 'include')
        self.resources_dir = os.path.join(self.root, 'resources')
        # Directory -> the targets compiling a source in it.
        self.by_dir = {}
        for target in targets.values():
            for source in target.sources:
                self.by_dir.setdefault(os.path.dirname(os.path.realpath(source)), set()).add(target.name)
        self.order = LayerOrder(os.path.join(self.root, ORDER_FILE))
        self.faults = list(self.order.faults)
        self.used = {name: set() for name in self.layers}
        self.upward_seen = set()

    # ---- What a file is ----

    def layer_of(self, path):
        for folder, name in self.layer_dirs:
            if under(path, folder):
                return name
        return None

    def deps(self, name):
        target = self.targets.get(name)
        return [l for l in target.links if l in self.targets] if target else []

    def closure(self, names):
        seen, stack = set(), list(names)
        while stack:
            name = stack.pop()
            if name in seen or name not in self.targets:
                continue
            seen.add(name)
            stack.extend(self.deps(name))
        return seen

    def owners(self, path):
        """The targets that compile files of this file's folder."""
        return self.by_dir.get(os.path.dirname(path), set())

    def region(self, path):
        """What an included file belongs to: ('public'|'private'|'resources'|'layer', layer)."""
        if under(path, self.public_dir):
            return 'public', 'platform'
        if under(path, self.platform_dir):
            return 'private', 'platform'
        if os.path.dirname(path) == self.resources_dir:
            return 'resources', None
        return 'layer', self.layer_of(path)

    # ---- The check ----

    def resolve(self, path, name, quoted, extra_dirs):
        candidates = [os.path.dirname(path)] if quoted else []
        candidates += [self.root, self.public_dir] + extra_dirs
        for folder in candidates:
            full = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(full):
                return os.path.realpath(full)
        return None

    def check_file(self, path):
        rel = os.path.relpath(path, self.root)
        layer = self.layer_of(path)
        test = is_test_path(rel) or layer is None
        owners = self.owners(path)
        if layer is None and not owners:
            return  # built by no target of this configuration (fuzz targets, a missing tool)
        if test:
            # A test support header answers to the test programs of its folder;
            # a file outside every layer to the targets that compile it.
            programs = owners or ({layer} if layer else set())
            allowed = self.closure(programs | ({layer} if layer else set()))
        else:
            owners = owners | {layer}
            allowed = {layer} | set(self.deps(layer))
        links = [l for name in owners | ({layer} if layer else set()) if name in self.targets
                 for l in self.targets[name].links]
        extra_dirs = sorted({i for name in owners if name in self.targets for i in self.targets[name].includes
                             if under(i, self.root) and i != self.root})
        private_ok = (layer == 'platform' and not test) or self.platform_dir in extra_dirs
        in_public = under(path, self.public_dir)

        with open(path, encoding='utf-8', errors='replace') as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, name = match.group(1) == '"', match.group(2)
                where = '%s:%d' % (rel, number)
                target = self.resolve(path, name, quoted, extra_dirs)
                if target is None:
                    self.pending.append((where, name, links, in_public))
                    continue
                self.check_own(where, path, name, target, layer, test, allowed, private_ok, in_public)

    def check_third_party(self):
        third_party = self.third_party
        third_party.classify(name for _, name, _, _ in self.pending)
        for where, name, links, in_public in self.pending:
            kind, owners, _, package = third_party.answer(name)
            if kind == 'owned':
                if in_public:
                    self.fault(where, '<%s> belongs to %s: platform\'s public headers include no third-party '
                               'header' % (name, '/'.join(sorted(owners))))
                elif not owners & third_party.closure(links):
                    self.fault(where, '<%s> belongs to a library this target does not link (%s)'
                               % (name, '/'.join(sorted(owners))))
            elif kind == 'unowned':
                self.fault(where, '<%s> belongs to no library the build links (%s): link its library where '
                           'it is used' % (name, package or 'installed by no package'))

    def check_own(self, where, path, name, target, layer, test, allowed, private_ok, in_public):
        region, owner = self.region(target)
        if in_public:
            if region != 'public':
                self.fault(where, '"%s": platform\'s public headers include only one another' % name)
            return
        if region in ('resources', 'public'):
            return
        if region == 'private':
            if not private_ok:
                self.fault(where, '"%s" is private to platform/ (public headers are in platform/include)' % name)
            elif layer == 'platform' and not test:
                self.check_area(where, path, name, target)
            return
        if not test and is_test_path(os.path.relpath(target, self.root)):
            self.fault(where, '"%s" is a test\'s header, which only tests include' % name)
            return
        if owner is None or owner == layer:
            return
        if not test:
            self.used[layer].add(owner)
        if owner not in allowed:
            reason = 'its test programs do not link' if test else 'its library (%s) does not list in DEPS' % layer
            self.fault(where, '"%s" is in layer %s, which %s' % (name, owner, reason))

    def area_of(self, path):
        """The platform area (platform/<area>/) a file is in, or None."""
        rel = os.path.relpath(path, self.platform_dir).split(os.sep)
        return rel[0] if len(rel) > 1 and rel[0] not in ('include', 'tests', '..') else None

    def check_area(self, where, path, name, target):
        source, header = self.area_of(path), self.area_of(target)
        ranks = self.order.area_rank
        if not source or not header or source == header or source not in ranks or header not in ranks:
            return  # an area missing from LAYERS is a fault of its own (check_order)
        if ranks[header] < ranks[source]:
            return
        pair = (os.path.relpath(path, self.root), os.path.relpath(target, self.root))
        if pair in self.order.upward:
            self.upward_seen.add(pair)
            return
        self.fault(where, '"%s" is in platform\'s area %s, which %s puts higher than %s: an area includes only '
                   'its own and lower areas' % (name, header, ORDER_FILE, source))

    def check_order(self):
        """Every layer is listed in its folder, and every DEPS entry points down."""
        order = self.order
        listed = set()
        for name, folder, number in order.libraries:
            where = '%s:%d' % (ORDER_FILE, number)
            listed.add(name)
            target = self.layers.get(name)
            if target is None:
                self.fault(where, '%s is no library of the build' % name)
                continue
            actual = os.path.relpath(os.path.realpath(target.dir), self.root)
            if actual != folder:
                self.fault(where, '%s is built in %s/, not %s/' % (name, actual, folder))
        for name, target in sorted(self.layers.items()):
            if name not in listed:
                self.fault(os.path.relpath(os.path.join(target.dir, 'CMakeLists.txt'), self.root),
                           'library %s is not in %s: give it a line at its level' % (name, ORDER_FILE))
        rank = order.library_rank
        for name in sorted(self.layers, key=lambda n: rank.get(n, -1)):
            if name not in rank:
                continue
            for dep in self.deps(name):
                if dep not in self.layers or dep not in rank or rank[dep] < rank[name]:
                    continue
                where = os.path.relpath(os.path.join(self.layers[name].dir, 'CMakeLists.txt'), self.root)
                circle = self.path_between(dep, name)
                if circle:
                    self.fault(where, 'layer %s lists %s in DEPS, which closes a circle: %s'
                               % (name, dep, ' -> '.join([name] + circle)))
                else:
                    self.fault(where, 'layer %s lists %s in DEPS, which %s puts higher: a layer depends only '
                               'on lower ones (list %s before %s there if it stands on nothing higher)'
                               % (name, dep, ORDER_FILE, dep, name))
        areas = set()
        if os.path.isdir(self.platform_dir):
            areas = {d for d in os.listdir(self.platform_dir)
                     if os.path.isdir(os.path.join(self.platform_dir, d)) and d not in ('include', 'tests')}
        for area in sorted(areas - set(order.area_rank)):
            self.fault(os.path.join('platform', area), 'platform area %s is not in %s: give it a line at its level'
                       % (area, ORDER_FILE))
        for area, number in order.areas:
            if area not in areas:
                self.fault('%s:%d' % (ORDER_FILE, number), 'platform has no area %s' % area)

    def path_between(self, start, goal):
        """The layers from start to goal along DEPS (start first), or None."""
        previous, queue = {start: None}, [start]
        while queue:
            name = queue.pop(0)
            if name == goal:
                path = []
                while name is not None:
                    path.append(name)
                    name = previous[name]
                return path[::-1]
            for dep in self.deps(name):
                if dep in self.layers and dep not in previous:
                    previous[dep] = name
                    queue.append(dep)
        return None

    def check_stale_upward(self):
        for pair, number in sorted(self.order.upward.items(), key=lambda item: item[1]):
            if pair not in self.upward_seen:
                self.fault('%s:%d' % (ORDER_FILE, number), '%s no longer includes %s against the order: delete '
                           'the line' % pair)

    def check_unused(self):
        for name, target in sorted(self.layers.items()):
            if not target.sources or target.type == 'INTERFACE_LIBRARY':
                continue
            for dep in self.deps(name):
                if dep in self.layers and dep != 'platform' and dep not in self.used[name]:
                    self.fault(os.path.relpath(os.path.join(target.dir, 'CMakeLists.txt'), self.root),
                               'layer %s lists %s in DEPS but none of its files includes it' % (name, dep))

    def fault(self, where, reason):
        self.faults.append('%s: %s' % (where, reason))

    def run(self):
        for folder, dirs, files in os.walk(self.root):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith('build')
                             and not os.path.isfile(os.path.join(folder, d, 'CMakeCache.txt')))
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    self.check_file(os.path.realpath(os.path.join(folder, file)))
        self.check_third_party()
        self.check_unused()
        self.check_order()
        self.check_stale_upward()
        return self.faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True, help='the repository')
    parser.add_argument('--targets', required=True, help='lum_targets.tsv from the build folder')
    parser.add_argument('--compiler', default='c++', help='the build\'s C++ compiler, for its header folders')
    args = parser.parse_args()
    targets = read_targets(args.targets)
    if 'platform' not in targets:
        print('check_includes: %s names no platform target' % args.targets, file=sys.stderr)
        return 2
    faults = Checker(args.root, targets, args.compiler).run()
    for fault in faults:
        print(fault)
    if faults:
        print('check_includes: %d include fault(s); fix the include or the folder\'s DEPS' % len(faults))
        return 1
    print('check_includes: every include is within its layer\'s dependencies')
    return 0


if __name__ == '__main__':
    sys.exit(main())
