import unittest


@unittest.skip("no such tool here")
class AllSkipped(unittest.TestCase):
    def test_one(self):
        pass

    def test_two(self):
        pass
