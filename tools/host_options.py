#!/usr/bin/env python3
"""Makes the texts of the host options from their one table
(common/runtime/host_options.toml): the host options' part of --help as a
C++ string, the manual pages' option list and the bash completion's cases.

  host_options.py TABLE help OUT.inc
  host_options.py TABLE roff TEMPLATE OUT
  host_options.py TABLE completion TEMPLATE OUT

A template names the place of the generated text with @HOST_OPTION_LIST@
(the manual) or @HOST_OPTION_CASES@ and @HOST_OPTION_WORDS@ (the
completion).  The output is written only when it changes, so that what
depends on it is not rebuilt for nothing.  The table's readers in the tests
load it with load_table()."""
import os
import sys
import tomllib

# The column of --help where an option's text starts, and where its later
# lines start unless it hangs them under its first.
HELP_COLUMN = 25


def load_table(path):
    with open(path, "rb") as f:
        table = tomllib.load(f)
    known = {"name", "value", "choices", "files", "help", "help_hanging", "man", "man_with_next"}
    for option in table["option"]:
        unknown = set(option) - known
        if unknown:
            raise ValueError("option %s: unknown keys %s" % (option.get("name"), sorted(unknown)))
        if "name" not in option or "help" not in option:
            raise ValueError("option %r: a name and a help text are needed" % option)
        if "choices" in option and "files" in option:
            raise ValueError("option %s: the shell completes choices or files, not both" % option["name"])
    return table


def spelled(option):
    """The option as --help and the README write it: --name or --name=VALUE."""
    value = option.get("value")
    return "--" + option["name"] + ("=" + value if value else "")


def help_text(table):
    lines = [table["help_heading"]]
    for option in table["option"]:
        lead = "  " + spelled(option)
        column = max(HELP_COLUMN, len(lead) + 2)
        text = option["help"].split("\n")
        lines.append(lead.ljust(column) + text[0])
        indent = column if option.get("help_hanging") else HELP_COLUMN
        lines += [" " * indent + line for line in text[1:]]
    lines.append(table["help_epilogue"])
    return "".join(line + "\n" for line in lines)


def c_string(text):
    """Text as a C++ string literal, a line of it a line of source."""
    out = []
    for line in text.splitlines(keepends=True):
        escaped = line.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        out.append('    "%s"' % escaped)
    return "\n".join(out)


def write_help(table):
    return ("// Made by tools/host_options.py from common/runtime/host_options.toml.\n"
            "const char kHostOptionsHelp[] =\n%s;\n" % c_string(help_text(table)))


def roff_escaped(text):
    return text.replace("\\", "\\e").replace("-", "\\-")


def man_heading(group):
    """The .TP line that names the options of one paragraph of the manual."""
    if len(group) == 1:
        option = group[0]
        name = roff_escaped("--" + option["name"])
        value = option.get("value")
        if not value:
            return ".B " + name
        if "|" in value:
            return ".BR %s= %s" % (name, "|".join("\\fI%s\\fR" % roff_escaped(v) for v in value.split("|")))
        return ".BI %s= %s" % (name, roff_escaped(value))
    # Several options with values of their own, in bold and italics by turns.
    words = []
    for i, option in enumerate(group):
        if not option.get("value") or "|" in option["value"]:
            raise ValueError("option %s: only options with a value word share a paragraph" % option["name"])
        name = roff_escaped("--" + option["name"]) + "="
        words += [name if i == 0 else '", %s"' % name, roff_escaped(option["value"])]
    return ".BI " + " ".join(words)


def man_paragraph(option):
    if "man" in option:
        return option["man"].strip("\n")
    # The help text as a sentence.
    text = " ".join(option["help"].split("\n"))
    return roff_escaped(text[0].upper() + text[1:] + ".")


def option_list(table):
    out, options, i = [], table["option"], 0
    while i < len(options):
        group = [options[i]]
        while group[-1].get("man_with_next"):
            i += 1
            group.append(options[i])
        out += [".TP", man_heading(group), man_paragraph(group[0])]
        i += 1
    return "\n".join(out)


def completion_cases(table):
    """The completion's case arms: the options that complete the same way
    share one, in the order of the table."""
    arms = {}
    for option in table["option"]:
        if not option.get("value"):
            continue
        if "choices" in option:
            action = "COMPREPLY=($(compgen -W '%s' -- \"$cur\"))" % " ".join(option["choices"])
        elif "files" in option:
            action = ("_filedir '%s'" % option["files"]) if option["files"] else "_filedir"
        else:
            action = ""  # a number or a script: nothing to offer
        arms.setdefault(action, []).append("--" + option["name"])
    out = []
    for action, names in arms.items():
        out.append("        %s)" % "|".join(names))
        if action:
            out.append("            " + action)
        out.append("            return ;;")
    return "\n".join(out)


def completion_words(table):
    words = [spelled(o).split("=")[0] + ("=" if o.get("value") else "") for o in table["option"]]
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > 90:
            lines.append(line)
            line = ""
        line = (line + " " + word) if line else word
    lines.append(line)
    return ("\n" + " " * 12).join(lines)


def fill(template_path, places):
    with open(template_path) as f:
        text = f.read()
    for place, value in places.items():
        if place not in text:
            raise ValueError("%s: %s is missing" % (template_path, place))
        text = text.replace(place, value)
    return text


def write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    table = load_table(argv[1])
    what = argv[2]
    if what == "help" and len(argv) == 4:
        write_if_changed(argv[3], write_help(table))
    elif what == "roff" and len(argv) == 5:
        write_if_changed(argv[4], fill(argv[3], {"@HOST_OPTION_LIST@": option_list(table)}))
    elif what == "completion" and len(argv) == 5:
        write_if_changed(argv[4], fill(argv[3], {"@HOST_OPTION_CASES@": completion_cases(table),
                                                 "@HOST_OPTION_WORDS@": completion_words(table)}))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (OSError, ValueError, tomllib.TOMLDecodeError) as error:
        sys.exit("host_options.py: %s" % error)
