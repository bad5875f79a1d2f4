import unittest

raise unittest.SkipTest("no corpus here")
