import unittest


class OneFails(unittest.TestCase):
    def test_fails(self):
        self.fail("as it should")

    @unittest.skip("no corpus here")
    def test_skipped(self):
        pass
