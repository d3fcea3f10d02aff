#!/usr/bin/env python3
"""The lock check against small sources of its own: each case plants one lock
fault (or none) in a class using env/Mutex.h, and clang++ with the check's
flags must reject exactly the faulty ones."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..'))
import check_thread_safety  # noqa: E402

ROOT = os.path.realpath(os.path.join(here, '..', '..'))

CLASS = '''
#include "env/CondVar.h"
#include "env/Mutex.h"
class Counter {
public:
    void Add() EXCLUDES(m_lock) { lum::MutexLock lock(m_lock); AddLocked(); m_changed.NotifyAll(); }
    void WaitForAny() EXCLUDES(m_lock)
    {
        lum::MutexLock lock(m_lock);
        while (m_value == 0)
            m_changed.Wait(m_lock);
    }
    int Peek() const NO_THREAD_SAFETY_ANALYSIS { return m_value; }
    static void Touch(int& value) { ++value; }
    void AddAsserted() { m_lock.AssertHeld(); ++m_value; }
    %s
private:
    void AddLocked() REQUIRES(m_lock) { ++m_value; }
    mutable lum::Mutex m_lock;
    lum::CondVar m_changed;
    int m_value GUARDED_BY(m_lock) { 0 };
    lum::RecursiveMutex m_outer;
    int m_depth GUARDED_BY(m_outer) { 0 };
};
'''

# name, a member function added to the class, whether the check must pass
CASES = [
    ('the annotated class passes', 'void Nest() { lum::RecursiveMutexLock lock(m_outer); ++m_depth; }', True),
    ('an unguarded read', 'int Read() const { return m_value; }', False),
    ('an unguarded write', 'void Reset() { m_value = 0; }', False),
    ('a locked helper called without the lock', 'void Again() { AddLocked(); }', False),
    ('a lock left held', 'void Leave() { m_lock.Lock(); }', False),
    ('an excluded lock taken twice', 'void Twice() { lum::MutexLock lock(m_lock); Add(); }', False),
    ('a recursive lock\'s data without it', 'int Depth() const { return m_depth; }', False),
    ('a scope that let go of the lock', 'void Gap() { lum::MutexLock lock(m_lock); lock.Unlock(); ++m_value; }',
     False),
    ('a guarded member passed by reference', 'void Hand() { Touch(m_value); }', False),
    ('a guarded member passed by reference under its lock', 'void Held() { lum::MutexLock lock(m_lock); Touch(m_value); }',
     True),
    # Only clangs that know -Wthread-safety-reference-return (17 on) see it.
    ('a guarded member returned by reference', 'const int& Ref() { lum::MutexLock lock(m_lock); return m_value; }',
     False),
]
RETURN_CASE = 'a guarded member returned by reference'



class LockCheck(unittest.TestCase):
    def setUp(self):
        # The check cannot work without the compiler: say so and fail.
        self.assertIsNotNone(shutil.which('clang++'), 'clang++ is missing; scripts/setup installs it (package clang)')

    def test_cases(self):
        newer = check_thread_safety.enable_newer_flags(shutil.which('clang++'))
        # One source holds every case, each member on a line of its own, so
        # that one compiler run tells them apart by the lines it reports.
        members = '\n    '.join(member for _, member, _ in CASES)
        text = CLASS % members
        first = text.splitlines().index('    ' + CASES[0][1]) + 1
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, 'fixture.cpp')
            with open(source, 'w') as stream:
                stream.write(text)
            entry = {'directory': folder, 'file': source,
                     'command': 'c++ -std=c++20 -I%s -I%s/platform/include -Wall -Wextra -o fixture.o -c %s'
                                % (ROOT, ROOT, source)}
            _, code, output = check_thread_safety.check(entry, shutil.which('clang++'))
        self.assertNotEqual(code, 0, 'the faults went unnoticed')
        reported = {int(line.split(':')[1]) for line in output.splitlines()
                    if line.startswith(source + ':') and '-Werror,-Wthread-safety' in line}
        for offset, (name, _, passes) in enumerate(CASES):
            with self.subTest(name):
                if name == RETURN_CASE and '-Wthread-safety-reference-return' not in newer:
                    self.skipTest('this clang has no -Wthread-safety-reference-return (clang 17 on has)')
                self.assertEqual(first + offset not in reported, passes, output)


# Sources checked together as one unit: a and b keep a helper of the same name
# in an unnamed namespace (they cannot share a unit), c is alone in its fault;
# only c needs the lock types, the others stay small to compile.
UNIT_SOURCES = {
    'a.cpp': 'namespace { int Helper() { return 1; } }\nint A() { return Helper(); }\n',
    'b.cpp': 'namespace { int Helper() { return 2; } }\nint B() { return Helper(); }\n',
    # A header without a guard: two sources including it clash inside it, and
    # the error names neither of them.
    'twice.h': 'int Twice() { return 2; }\n',
    'd.cpp': '#include "twice.h"\nint D() { return Twice(); }\n',
    'e.cpp': '#include "twice.h"\nint E() { return Twice(); }\n',
    'c.cpp': ('#include "env/Mutex.h"\nstruct C {\n    lum::Mutex m_lock;\n    int m_value GUARDED_BY(m_lock) { 0 };\n'
              '    int Read() { return m_value; }\n};\nint UseC() { C c; return c.Read(); }\n'),
}


class LockCheckUnits(unittest.TestCase):
    def setUp(self):
        self.assertIsNotNone(shutil.which('clang++'), 'clang++ is missing; scripts/setup installs it (package clang)')

    def run_units(self, names):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, 'twice.h'), 'w') as stream:
                stream.write(UNIT_SOURCES['twice.h'])
            entries = []
            for name in names:
                source = os.path.join(folder, name)
                with open(source, 'w') as stream:
                    stream.write(UNIT_SOURCES[name])
                entries.append({'directory': folder, 'file': source,
                                'command': 'c++ -std=c++20 -I%s -I%s/platform/include -o %s.o -c %s'
                                           % (ROOT, ROOT, name, source)})
            return check_thread_safety.check_unit(entries, shutil.which('clang++'), folder)

    def test_clashing_sources_are_split_and_pass(self):
        results = self.run_units(['a.cpp', 'b.cpp'])
        self.assertEqual([code for _, code, _ in results], [0, 0], results)

    def test_sources_clashing_in_a_header_are_halved_and_pass(self):
        results = self.run_units(['d.cpp', 'e.cpp', 'a.cpp'])
        self.assertTrue(all(code == 0 for _, code, _ in results), results)

    def test_a_fault_is_reported_under_its_own_file_beside_clashing_sources(self):
        results = self.run_units(['a.cpp', 'b.cpp', 'c.cpp'])
        failed = [output for _, code, output in results if code != 0]
        self.assertEqual(len(failed), 1, results)
        self.assertIn('c.cpp:5:', failed[0])
        self.assertIn('-Wthread-safety', failed[0])
        self.assertTrue(check_thread_safety.only_lock_faults(failed[0]), failed[0])


FAULT = UNIT_SOURCES['c.cpp']


class LockCheckPrecompiledHeader(unittest.TestCase):
    """Units start from a precompiled header of the shared headers; a fault
    must be found from it, and a header that cannot be used must not hide one."""

    def setUp(self):
        self.clang = shutil.which('clang++')
        self.assertIsNotNone(self.clang, 'clang++ is missing; scripts/setup installs it (package clang)')
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.pch = {'root': ROOT, 'folder': os.path.join(self.folder, 'pch')}

    def entries(self, sources):
        flags = ' '.join(check_thread_safety.pch_flags(ROOT, 'base'))
        out = []
        for name, text in sources.items():
            source = os.path.join(self.folder, name)
            with open(source, 'w') as stream:
                stream.write(text)
            out.append({'directory': self.folder, 'file': source,
                        'command': 'c++ %s -O2 -g -fPIC -o %s.o -c %s' % (flags, name, source)})
        return out

    def make_pch(self, header):
        return check_thread_safety.make_pch(ROOT, self.pch['folder'], self.clang, headers=[header],
                                            kinds={'base': check_thread_safety.PCH_KINDS['base']})

    def failed(self, results):
        return [output for _, code, output in results if code != 0]

    def test_a_fault_is_found_from_a_usable_or_an_unusable_header(self):
        self.assertEqual(self.make_pch('"env/Mutex.h"'), 0)
        entries = self.entries({'a.cpp': UNIT_SOURCES['a.cpp'], 'c.cpp': FAULT})
        command = check_thread_safety.command_of(entries[0], self.clang)
        self.assertTrue(check_thread_safety.pch_options(command, self.pch), command)
        for name, damage in [('usable', None), ('unreadable', b'not a precompiled header'), ('missing', '')]:
            with self.subTest(name):
                path = check_thread_safety.pch_path(self.pch['folder'], 'base')
                if damage == '':
                    os.unlink(path)
                elif damage:
                    with open(path, 'wb') as stream:
                        stream.write(damage)
                failed = self.failed(check_thread_safety.check_unit(entries, self.clang, self.folder, self.pch))
                self.assertEqual(len(failed), 1, failed)
                self.assertIn('c.cpp:5:', failed[0])
                self.assertTrue(check_thread_safety.only_lock_faults(failed[0]), failed[0])

    def test_a_fault_in_a_shared_header_fails_the_headers(self):
        header = os.path.join(self.folder, 'faulty.h')
        with open(header, 'w') as stream:
            stream.write(FAULT.replace('int UseC()', 'inline int UseC()'))
        self.assertEqual(self.make_pch('"%s"' % header), 1)


PLAIN = """#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <semaphore>
#include "env/Mutex.h"
using namespace std;
struct Plain {
    mutex m_named;
    std::binary_semaphore m_signal { 0 };
    pthread_mutex_t m_posix;
    lum::Mutex m_lock;
};
// Once a std::mutex; "std::lock_guard" below is only text.
const char* k_text = "std::lock_guard<std::mutex>";
using Alias = std::recursive_mutex;
template <class T> struct Box { T value; };
Box<std::condition_variable>* g_box;
void Scoped(lum::Mutex& lock) { lum::MutexLock hold(lock); }
"""


class PlainLocks(unittest.TestCase):
    """A lock the analysis cannot see is found by its type, whatever it is
    called, and the checked types' own header, comments and texts are not."""

    def setUp(self):
        self.clang = shutil.which('clang++')
        self.assertIsNotNone(self.clang, 'clang++ is missing; scripts/setup installs it (package clang)')

    def test_plain_locks_are_found_by_type_and_only_they(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, 'plain.cpp')
            with open(source, 'w') as stream:
                stream.write(PLAIN)
            entry = {'directory': folder, 'file': source,
                     'command': 'c++ -std=c++20 -I%s -I%s/platform/include -o plain.o -c %s' % (ROOT, ROOT, source)}
            _, code, output = check_thread_safety.check(entry, self.clang)
            found = check_thread_safety.plain_lock_faults(output, ROOT, folder)
        self.assertEqual(code, 0, output)
        places = sorted((int(line.split(':')[1]), line.split(': error: ')[1].split(' is ')[0]) for line in found)
        self.assertEqual(places, [(8, 'mutex'), (9, 'binary_semaphore'), (10, 'pthread_mutex_t'),
                                  (15, 'recursive_mutex'), (17, 'condition_variable')], found)
        self.assertTrue(all(line.startswith(os.path.realpath(source)) for line in found), found)

    def test_the_check_fails_on_a_plain_lock(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'lib'))
            os.makedirs(os.path.join(root, 'build'))
            source = os.path.join(root, 'lib', 'plain.cpp')
            with open(source, 'w') as stream:
                stream.write('#include <mutex>\nnamespace { using Lock = std::timed_mutex; }\nLock g_lock;\n')
            with open(os.path.join(root, 'build', 'compile_commands.json'), 'w') as stream:
                json.dump([{'directory': os.path.join(root, 'build'), 'file': source,
                            'command': 'c++ -std=c++20 -o plain.o -c %s' % source}], stream)
            result = subprocess.run([sys.executable, os.path.join(here, '..', 'check_thread_safety.py'),
                                     '--root', root, '--build', os.path.join(root, 'build'), 'lib'],
                                    capture_output=True, text=True)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 1, output)
        self.assertIn('plain.cpp:2:31: error: timed_mutex is a lock the analysis cannot see', output)
        self.assertIn('plain.cpp:3:1: error: Lock is a lock the analysis cannot see', output)


class LockCheckBuild(unittest.TestCase):
    """The whole check over a small build: a folder's library compiles its
    sources through one of the build's unity units, which also holds a source
    of a subfolder that keeps a helper under the same name."""

    def test_a_fault_compiled_only_through_a_unity_unit_is_found(self):
        clang = shutil.which('clang++')
        self.assertIsNotNone(clang, 'clang++ is missing; scripts/setup installs it (package clang)')
        with tempfile.TemporaryDirectory() as root:
            for name in ('env', 'platform'):
                os.symlink(os.path.join(ROOT, name), os.path.join(root, name))
            lib, sub, unity = (os.path.join(root, 'lib'), os.path.join(root, 'lib', 'sub'),
                               os.path.join(root, 'build', 'lib', 'CMakeFiles', 'lib.dir', 'Unity'))
            for folder in (sub, unity):
                os.makedirs(folder)
            sources = {os.path.join(lib, 'a.cpp'): '#include "env/Mutex.h"\n' + UNIT_SOURCES['a.cpp'],
                       os.path.join(sub, 'b.cpp'): UNIT_SOURCES['b.cpp'],
                       os.path.join(sub, 'c.cpp'): FAULT.replace('Helper', 'Other')}
            for path, text in sources.items():
                with open(path, 'w') as stream:
                    stream.write(text)
            unit = os.path.join(unity, 'unity_lib_0_cxx.cxx')
            with open(unit, 'w') as stream:
                stream.writelines('#include "%s"\n' % path for path in sources)
            build = os.path.join(root, 'build')
            with open(os.path.join(build, 'compile_commands.json'), 'w') as stream:
                json.dump([{'directory': build, 'file': unit,
                            'command': 'c++ -I%s -I%s/platform/include -std=c++20 -o %s.o -c %s'
                                       % (root, root, 'lib/CMakeFiles/lib.dir/Unity/unity_lib_0_cxx.cxx', unit)}],
                          stream)
            result = subprocess.run([sys.executable, os.path.join(here, '..', 'check_thread_safety.py'),
                                     '--root', root, '--build', build, 'lib'],
                                    capture_output=True, text=True)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 1, output)
        self.assertIn('c.cpp:5:', output)
        self.assertIn('-Wthread-safety', output)
        self.assertNotIn('redefinition', output)


if __name__ == '__main__':
    unittest.main()
