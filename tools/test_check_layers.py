"""The layering check on small trees: a clean one, an upward include, a sideways include between the two
layers that stand side by side, a folder outside the layers, a cycle."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), "check_layers.py")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import LAYERS  # noqa: E402


def run_on(files):
    with tempfile.TemporaryDirectory() as top:
        for layer in LAYERS:
            os.makedirs(os.path.join(top, layer))
        for path, text in files.items():
            with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, top], capture_output=True, text=True)
        return done.returncode, done.stdout


class check_layers_test(unittest.TestCase):
    def test_includes_that_point_down_pass(self):
        status, out = run_on({
            "core/a.h": '#include "platform/s.h"\n',
            "platform/s.h": "",
            "driver/m.cpp": '#include "core/a.h"\n#include "driver/m.h"\n#include <vector>\n',
            "driver/m.h": "",
        })
        self.assertEqual(status, 0, out)
        self.assertIn("0 offences", out)

    def test_an_upward_include_is_named(self):
        status, out = run_on({"fonts/f.cpp": '#include "dvi/d.h"\n', "dvi/d.h": ""})
        self.assertEqual(status, 1)
        self.assertIn("fonts/f.cpp: includes dvi/d.h from dvi/, which fonts/ does not build on", out)

    def test_the_layers_side_by_side_include_neither_the_other(self):
        for source, target in (("dvi/d.cpp", "printer/p.h"), ("printer/p.cpp", "dvi/d.h")):
            status, out = run_on({source: f'#include "{target}"\n', target: ""})
            self.assertEqual(status, 1)
            self.assertIn(f"{source}: includes {target} from", out)
        status, out = run_on({"driver/m.cpp": '#include "dvi/d.h"\n#include "printer/p.h"\n',
                              "dvi/d.h": '#include "page/x.h"\n', "printer/p.h": '#include "figures/f.h"\n',
                              "figures/f.h": '#include "page/x.h"\n', "page/x.h": ""})
        self.assertEqual(status, 0, out)

    def test_the_switch_reader_reaches_the_devices_but_not_the_document(self):
        status, out = run_on({"switches/o.cpp": '#include "printer/device.h"\n', "printer/device.h": ""})
        self.assertEqual(status, 0, out)
        status, out = run_on({"switches/o.cpp": '#include "dvi/d.h"\n', "dvi/d.h": ""})
        self.assertEqual(status, 1)
        self.assertIn("switches/o.cpp: includes dvi/d.h from dvi/, which switches/ does not build on", out)

    def test_an_include_from_outside_the_layers_is_named(self):
        status, out = run_on({"page/p.cpp": '#include "view/v.h"\n'})
        self.assertEqual(status, 1)
        self.assertIn("page/p.cpp: includes view/v.h, which is in no layer of the translator", out)

    def test_a_cycle_within_a_layer_is_named(self):
        status, out = run_on({"core/a.h": '#include "core/b.h"\n', "core/b.h": '#include "core/a.h"\n'})
        self.assertEqual(status, 1)
        self.assertIn("include cycle: core/a.h -> core/b.h -> core/a.h", out)


if __name__ == "__main__":
    unittest.main()
