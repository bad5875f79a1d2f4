#!/usr/bin/env python3
"""Fails when a source file includes a header its part of the package may
not see.

    check_includes.py WHAT REGEX FOLDER...

Every .cpp and .h below the folders is read; an #include whose header name
(as written between the quotes or brackets) matches REGEX is reported with
its file and line, and the exit status is 1.

The build runs it over the programs (appgen, intro, netapp, viewer and the
shared screen units), which may see machine.h but no host header, SDL,
libpng or terminal code, and over the machine, which may see no SDL,
libpng or terminal code either.  Include folders alone cannot hold that
line: <SDL2/SDL.h> and <png.h> are found on the system's path."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def main(what, pattern, folders):
    forbidden = re.compile(pattern)
    found = []
    for folder in folders:
        if not os.path.isdir(folder):
            print("check_includes.py: no folder %s" % folder, file=sys.stderr)
            return 2
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match and forbidden.search(match.group(1)):
                            found.append("%s:%d: %s may not include <%s>" % (path, number, what, match.group(1)))
    if found:
        print("Includes across the package's boundary:\n" + "\n".join(found), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
