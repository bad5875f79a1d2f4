"""The runner of the end-to-end tests: a module whose every case is skipped
exits with the skip code that ctest shows as skipped; one that ran
something passes or fails as unittest says."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")


def run(module, skip_code="77"):
    environment = dict(os.environ, PYTHONPATH=SUPPORT, ZOVAR_SKIP_RETURN_CODE=skip_code)
    return subprocess.run([sys.executable, "-m", "run_unittest", module], cwd=os.path.join(HERE, "data", "runner"),
                          env=environment, capture_output=True, text=True, timeout=60)


class Runner(unittest.TestCase):
    def test_exit_codes(self):
        for module, code in (("all_skipped", 77), ("module_skipped", 77), ("some_skipped", 0),
                             ("one_fails", 1)):
            with self.subTest(module=module):
                proc = run(module)
                self.assertEqual(proc.returncode, code, proc.stderr)

    def test_the_skip_says_why(self):
        self.assertIn("no corpus here", run("module_skipped").stderr)
        self.assertIn("no such tool here", run("all_skipped").stderr)

    def test_the_skip_code_comes_from_the_build(self):
        self.assertEqual(run("all_skipped", skip_code="42").returncode, 42)


if __name__ == "__main__":
    unittest.main()
