#!/usr/bin/env python3
"""The include check against a small tree of its own: each case plants one
include and names the fault the check must report (or none)."""

import glob
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import check_includes  # noqa: E402

# name, type, folder, layer, sources, links, include folders (folders relative to the tree)
TARGETS = [
    ('platform', 'STATIC_LIBRARY', 'platform', 'ON', ['platform/kernel/Kernel.cpp'],
     ['Qt6::Core', 'Threads::Threads', 'Cups::Cups', 'PkgConfig::UDEV'], ['platform/include', '.', 'platform']),
    ('env', 'STATIC_LIBRARY', 'env', 'ON', ['env/Env.cpp'], ['platform'], ['.', 'platform/include']),
    ('photodb', 'STATIC_LIBRARY', 'photodb', 'ON', ['photodb/Db.cpp'], ['env'], ['.', 'platform/include']),
    ('uikit', 'STATIC_LIBRARY', 'uikit', 'ON', ['uikit/Kit.cpp'], ['env'], ['.', 'platform/include']),
    ('photodb_ui', 'STATIC_LIBRARY', 'photodb/ui', 'ON', ['photodb/ui/Dlg.cpp'], ['photodb', 'uikit'],
     ['.', 'platform/include']),
    ('photodb_ui_tests', 'EXECUTABLE', 'photodb/ui', '', ['photodb/ui/tests/DlgTest.cpp'],
     ['photodb_ui', 'GTest::gtest'], ['.', 'platform/include', 'photodb/ui/tests']),
    ('env_tests', 'EXECUTABLE', 'env', '', ['env/tests/EnvTest.cpp'], ['env', 'GTest::gtest'], ['.']),
    ('some_bench', 'EXECUTABLE', 'bench', '', ['bench/some_bench.cpp'], ['photodb', 'platform', 'Qt6::Gui'],
     ['.', 'platform/include', 'platform']),
]


def system_library(name):
    """A library file of this machine (the headers of its package are the real ones)."""
    found = sorted(glob.glob('/usr/lib/*/%s' % name) + glob.glob('/usr/lib/%s' % name))
    assert found, '%s is missing: scripts/setup installs its package' % name
    return found[0]


# The third-party libraries: name, the imported targets it links, its include
# folders (relative ones in the tree, where stand-ins of Qt's and GoogleTest's
# headers lie) and its library files. CUPS and libudev are this machine's own:
# their headers lie in the compiler's folders, and only the package that
# installed a header and a library file ties them together.
IMPORTED = [
    ('Qt6::Core', [], ['sys/qt6/QtCore', 'sys/qt6'], []),
    ('Qt6::Gui', ['Qt6::Core'], ['sys/qt6/QtGui', 'sys/qt6'], []),
    ('Qt6::Widgets', ['Qt6::Gui'], ['sys/qt6/QtWidgets', 'sys/qt6'], []),
    ('GTest::gtest', [], ['sys/gtest'], []),
    ('Threads::Threads', [], [], []),
    ('Cups::Cups', [], ['/usr/include'], [system_library('libcups.so')]),
    ('PkgConfig::UDEV', [], [], [system_library('libudev.so')]),
]

CLEAN = {
    'platform/include/kernel.h': '#include "wintypes.h"\n#include <cstdint>\n',
    'platform/include/wintypes.h': '',
    'platform/kernel/Waitable.h': '#include "kernel.h"\n',
    'platform/kernel/Kernel.cpp': '#include "kernel/Waitable.h"\n#include <QString>\n#include "gdi/Surface.h"\n'
                                  '#include <cups/cups.h>\n#include <libudev.h>\n#include <QtCore/QString>\n',
    'platform/gdi/Surface.h': '#include "kernel/Waitable.h"\n',
    'platform/gdi/Dc.cpp': '#include "gdi/Surface.h"\n#include "kernel/Waitable.h"\n',
    'resources/photodb_ids.h': '',
    'env/Env.h': '#include "kernel.h"\n',
    'env/Env.cpp': '#include "env/Env.h"\n#include <sys/stat.h>\n#include <linux/limits.h>\n#include <vector>\n',
    'photodb/Db.h': '#include "env/Env.h"\n',
    'photodb/Db.cpp': '#include "photodb/Db.h"\n#include "resources/photodb_ids.h"\n',
    'photodb/tests/Fixture.h': '#include "photodb/Db.h"\n',
    'uikit/Kit.h': '#include "env/Env.h"\n',
    'uikit/Kit.cpp': '#include "uikit/Kit.h"\n',
    'photodb/ui/Dlg.cpp': '#include "photodb/Db.h"\n#include "uikit/Kit.h"\n',
    'photodb/ui/tests/DlgTest.cpp': '#include "photodb/tests/Fixture.h"\n#include "env/Env.h"\n'
                                    '#include <gtest/gtest.h>\n',
    'env/tests/EnvTest.cpp': '#include "env/Env.h"\n#include <gtest/gtest.h>\n',
    'bench/some_bench.cpp': '#include "photodb/Db.h"\n#include "kernel/Waitable.h"\n#include <QImage>\n'
                            '#include <QString>\n',
    'sys/qt6/QtCore/QString': '',
    'sys/qt6/QtCore/qstring.h': '',
    'sys/qt6/QtGui/QImage': '',
    'sys/qt6/QtWidgets/QWidget': '',
    'sys/gtest/gtest/gtest.h': '',
    'fuzz/unbuilt_fuzz.cpp': '#include <QImage>\n',
    'LAYERS': '# lowest first\n[libraries]\nplatform platform\nenv env\nphotodb photodb  # the database\n'
              'uikit uikit\nphotodb_ui photodb/ui\n\n[platform areas]\nkernel\ngdi\n\n'
              '[platform includes against the order]\nplatform/kernel/Kernel.cpp platform/gdi/Surface.h\n',
}

# name, files changed from the clean tree, the expected fault (a part of it) or None,
# and (optionally) the links of targets changed from TARGETS
CASES = [
    ('the clean tree passes', {}, None),
    ('a folder outside DEPS', {'photodb/Db.cpp': '#include "photodb/Db.h"\n#include "uikit/Kit.h"\n'},
     'photodb/Db.cpp:2: "uikit/Kit.h" is in layer uikit, which its library (photodb) does not list'),
    ('a folder reached only through another layer',
     {'photodb/ui/Dlg.cpp': '#include "photodb/Db.h"\n#include "uikit/Kit.h"\n#include "env/Env.h"\n'},
     'photodb/ui/Dlg.cpp:3: "env/Env.h" is in layer env'),
    ('a header of a layer counts as its folder', {'uikit/Kit.h': '#include "env/Env.h"\n#include "photodb/Db.h"\n'},
     'uikit/Kit.h:2: "photodb/Db.h" is in layer photodb'),
    ('a private platform header above platform', {'env/Env.cpp': '#include "platform/kernel/Waitable.h"\n'},
     'env/Env.cpp:1: "platform/kernel/Waitable.h" is private to platform/'),
    ('a third-party header above platform', {'env/Env.cpp': '#include "env/Env.h"\n#include <QWidget>\n'},
     'env/Env.cpp:2: <QWidget> belongs to a library this target does not link'),
    ('a CUPS header above platform', {'photodb/Db.cpp': CLEAN['photodb/Db.cpp'] + '#include <cups/cups.h>\n'},
     'photodb/Db.cpp:3: <cups/cups.h> belongs to a library this target does not link (Cups::Cups)'),
    ('a libudev header in a test', {'env/tests/EnvTest.cpp': CLEAN['env/tests/EnvTest.cpp'] + '#include <libudev.h>\n'},
     'env/tests/EnvTest.cpp:3: <libudev.h> belongs to a library this target does not link (PkgConfig::UDEV)'),
    ('a header of a library the build does not link', {'env/Env.cpp': '#include "env/Env.h"\n#include <sqlite3.h>\n'},
     'env/Env.cpp:2: <sqlite3.h> belongs to no library the build links (libsqlite3-dev)'),
    ('a header in a folder that several libraries share',
     {'photodb/ui/Dlg.cpp': CLEAN['photodb/ui/Dlg.cpp'] + '#include <QtCore/qstring.h>\n'},
     'photodb/ui/Dlg.cpp:3: <QtCore/qstring.h> belongs to a library this target does not link (Qt6::Core/Qt6::Gui/Qt6::Widgets)'),
    ('a third-party header in a public header', {'platform/include/wintypes.h': '#include <cups/cups.h>\n'},
     'platform/include/wintypes.h:1: <cups/cups.h> belongs to Cups::Cups: platform\'s public headers include no'),
    ('a public header including a private one', {'platform/include/kernel.h': '#include "kernel/Waitable.h"\n'},
     'platform/include/kernel.h:1: "kernel/Waitable.h": platform\'s public headers include only one another'),
    ('a dependency nobody includes', {'photodb/ui/Dlg.cpp': '#include "photodb/Db.h"\n'},
     'layer photodb_ui lists uikit in DEPS but none of its files includes it'),
    ('a test including what its program does not link', {'env/tests/EnvTest.cpp': '#include "photodb/Db.h"\n'},
     'env/tests/EnvTest.cpp:1: "photodb/Db.h" is in layer photodb, which its test programs do not link'),
    ('a library including a test header', {'photodb/ui/Dlg.cpp': CLEAN['photodb/ui/Dlg.cpp'] +
                                           '#include "photodb/tests/Fixture.h"\n'},
     'photodb/ui/Dlg.cpp:3: "photodb/tests/Fixture.h" is a test\'s header'),
    ('an include in a comment line is still an include', {'env/Env.cpp': '  #  include "photodb/Db.h"\n'},
     'env/Env.cpp:1: "photodb/Db.h" is in layer photodb'),
    # The order of the layers.
    ('a DEPS entry to a higher layer', {'photodb/Db.cpp': '#include "photodb/Db.h"\n#include "uikit/Kit.h"\n'},
     'photodb/CMakeLists.txt: layer photodb lists uikit in DEPS, which LAYERS puts higher',
     {'photodb': ['env', 'uikit']}),
    ('a DEPS entry that closes a circle', {'env/Env.cpp': '#include "env/Env.h"\n#include "photodb/Db.h"\n'},
     'env/CMakeLists.txt: layer env lists photodb in DEPS, which closes a circle: env -> photodb -> env',
     {'env': ['platform', 'photodb']}),
    ('a library missing from the order', {'LAYERS': CLEAN['LAYERS'].replace('uikit uikit\n', '')},
     'uikit/CMakeLists.txt: library uikit is not in LAYERS'),
    ('a library moved without its line', {'LAYERS': CLEAN['LAYERS'].replace('uikit uikit', 'uikit kit')},
     'LAYERS:6: uikit is built in uikit/, not kit/'),
    ('a line naming no library', {'LAYERS': CLEAN['LAYERS'].replace('[platform areas]', 'toolkit uikit\n[platform areas]')},
     'LAYERS:9: toolkit is no library of the build'),
    ('a platform area including a higher one', {'platform/kernel/Waitable.h': '#include "gdi/Surface.h"\n'},
     'platform/kernel/Waitable.h:1: "gdi/Surface.h" is in platform\'s area gdi, which LAYERS puts higher than kernel'),
    ('an include against the order that is gone', {'platform/kernel/Kernel.cpp': '#include "kernel/Waitable.h"\n'},
     'LAYERS:14: platform/kernel/Kernel.cpp no longer includes platform/gdi/Surface.h'),
    ('a platform area missing from the order', {'platform/ole/Com.cpp': '#include "kernel/Waitable.h"\n'},
     'platform/ole: platform area ole is not in LAYERS'),
]


class IncludeCheck(unittest.TestCase):
    def run_case(self, changes, links=None):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in {**CLEAN, **changes}.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as stream:
                    stream.write(text)
            lines = []
            for name, target_links, includes, files in IMPORTED:
                lines.append('\t'.join([name, 'IMPORTED', '', '', '', ','.join(target_links),
                                        ','.join(os.path.join(root, i) for i in includes), ','.join(files)]))
            for name, kind, folder, layer, sources, target_links, includes in TARGETS:
                target_links = (links or {}).get(name, target_links)
                lines.append('\t'.join([name, kind, os.path.join(root, folder), layer,
                                        ','.join(os.path.join(root, s) for s in sources), ','.join(target_links),
                                        ','.join(os.path.normpath(os.path.join(root, i)) for i in includes)]))
            targets = os.path.join(root, 'targets.tsv')
            with open(targets, 'w') as stream:
                stream.write('\n'.join(lines) + '\n')
            return check_includes.Checker(root, check_includes.read_targets(targets)).run()

    def test_cases(self):
        for name, changes, expected, *links in CASES:
            with self.subTest(name):
                faults = self.run_case(changes, *links)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])


if __name__ == '__main__':
    unittest.main()
