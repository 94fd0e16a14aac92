"""The link check on small libraries: one that uses only what is below it, one that calls a layer above
through a declaration of its own, and one that uses the standard library."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), "check_layer_links.py")
COMPILER = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")


def run_on(sources):
    """Compiles each layer's source into its own archive and checks them."""
    with tempfile.TemporaryDirectory() as top:
        pairs = []
        for layer, text in sources.items():
            source = os.path.join(top, layer + ".cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            objects = os.path.join(top, layer + ".o")
            archive = os.path.join(top, "lib" + layer + ".a")
            subprocess.run([COMPILER, "-c", source, "-o", objects], check=True)
            subprocess.run(["ar", "rcs", archive, objects], check=True)
            pairs.append(f"{layer}={archive}")
        done = subprocess.run([sys.executable, "-B", CHECKER, *pairs], capture_output=True, text=True)
        return done.returncode, done.stdout


@unittest.skipIf(COMPILER is None, "no C++ compiler")
class check_layer_links_test(unittest.TestCase):
    def test_calls_down_pass(self):
        status, out = run_on({
            "platform": "int lowest() { return 1; }\n",
            "driver": "#include <string>\nint lowest();\nint top() { return lowest() + std::string(9, 'x').size(); }\n",
        })
        self.assertEqual(status, 0, out)
        self.assertIn("2 layer libraries: 0 offences", out)

    def test_a_call_up_or_sideways_through_a_declaration_of_its_own_is_named(self):
        cases = (
            ("platform", "top", "driver", "platform/ uses _Z3topv, defined in driver/"),
            ("dvi", "paint", "printer", "dvi/ uses _Z5paintv, defined in printer/"),
        )
        for caller, callee, owner, offence in cases:
            with self.subTest(caller=caller, owner=owner):
                status, out = run_on({
                    caller: f"int {callee}();\nint caller() {{ return {callee}(); }}\n",
                    owner: f"int {callee}() {{ return 2; }}\n",
                })
                self.assertEqual(status, 1)
                self.assertIn(offence, out)

if __name__ == "__main__":
    unittest.main()
