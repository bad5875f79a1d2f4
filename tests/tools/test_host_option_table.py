"""The table of host options (common/runtime/host_options.toml), from which
--help, the manual pages and the completion are made, against what is
written apart from it: README.md's table of host options, and the options
the programs take."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from zovar import program

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import host_options  # noqa: E402  (tools/ is no package)

TABLE = host_options.load_table(os.path.join(ROOT, "common", "runtime", "host_options.toml"))


def readme_options(text):
    """The options of README.md's table under "## Host options", as
    {name: value} (value None for an option that takes none)."""
    section = text.split("\n## Host options\n", 1)[1].split("\n## ", 1)[0]
    options = {}
    for line in section.splitlines():
        # The first cell, where "\|" is a bar inside it.
        cell = re.match(r"^\| ((?:[^|\\]|\\.)*) \|", line)
        if not cell or "`--" not in cell.group(1):
            continue
        for spelled in re.findall(r"`(--[^`]*)`", cell.group(1)):
            name, _, value = spelled[2:].replace("\\|", "|").partition("=")
            if name in options:
                raise ValueError("--%s is in the README's table twice" % name)
            options[name] = value or None
    return options


class HostOptionTable(unittest.TestCase):
    def test_the_readme_names_every_option_with_the_tables_value(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = readme_options(f.read())
        table = {o["name"]: o for o in TABLE["option"]}
        self.assertEqual(sorted(set(table) - set(readme)), [], "options missing from the README's table")
        self.assertEqual(sorted(set(readme) - set(table)), [], "options of the README missing from the table")
        for name, value in readme.items():
            with self.subTest(option=name):
                option = table[name]
                # The README may spell a word such as KIND out as its choices.
                spellings = {option.get("value")}
                if "choices" in option:
                    spellings.add("|".join(option["choices"]))
                self.assertIn(value, spellings)

    def test_the_programs_take_every_option_of_the_table(self):
        # An option the parser does not know is refused with "(see --help)";
        # any other refusal is about the value.  What an option writes
        # lands in a folder of the test's own.
        for option in TABLE["option"]:
            if option["name"] in ("help", "version"):
                continue
            arg = "--" + option["name"] + ("=x" if option.get("value") else "")
            with self.subTest(option=arg), tempfile.TemporaryDirectory() as folder:
                proc = subprocess.run([program("machine_probe"), "--display=headless", "--keys={Esc}", arg],
                                      cwd=folder, capture_output=True, text=True, timeout=60)
                self.assertNotIn("(see --help)", proc.stderr)


if __name__ == "__main__":
    unittest.main()
