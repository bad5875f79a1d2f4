import unittest


class SomeSkipped(unittest.TestCase):
    def test_runs(self):
        pass

    @unittest.skip("no corpus here")
    def test_skipped(self):
        pass
