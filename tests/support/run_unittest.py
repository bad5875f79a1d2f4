"""Runs unittest test names as `python3 -m unittest -v` does, and exits
with the skip code (ZOVAR_SKIP_RETURN_CODE, 77 by default) when every
case was skipped, so that ctest shows a test that could not run as skipped
rather than passed.  A run with some cases skipped and the rest passed
passes, with the skips and their reasons in its output."""
import os
import sys
import unittest


def main(names):
    if not names:
        sys.exit("usage: python3 -m run_unittest TEST...")
    sys.path.insert(0, os.getcwd())
    skip_code = int(os.environ.get("ZOVAR_SKIP_RETURN_CODE", "77"))
    try:
        suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    except unittest.SkipTest as skip:
        print("skipped: %s" % skip, file=sys.stderr)
        return skip_code
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun > 0 and len(result.skipped) == result.testsRun:
        print("skipped: every case was skipped", file=sys.stderr)
        return skip_code
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
