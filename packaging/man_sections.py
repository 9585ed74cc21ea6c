#!/usr/bin/env python3
"""Writes help2man's include file for nimbra-cli: the hand-written sections, then every command's
--help as a COMMANDS section, the exit status of the tool's --help, and the README's worked examples of
the command-line tool. The man page is made from the same text the commands print, so the two cannot
drift.

Usage: man_sections.py NIMBRA_CLI STATIC.h2m README.md OUTPUT.h2m
"""

import re
import subprocess
import sys

OPTION_COLUMN = 21


def help_of(cli, *arguments):
    return subprocess.run([cli, *arguments, "--help"], check=True, capture_output=True, text=True).stdout


def breakable(word):
    """A long comma-separated list (a CSV header) may break after its commas, as a line must fit."""
    return word.replace(",", ",\\:") if len(word) > 40 else word


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    text = " ".join(breakable(word) for word in text.split(" "))
    return "\\&" + text if text.startswith((".", "'")) else text


def paragraphs(text):
    return [block.split("\n") for block in text.strip("\n").split("\n\n")]


def command_names(cli):
    listing = help_of(cli).split("Commands:\n", 1)[1]
    return re.findall(r"^  ([a-z]+) ", listing, re.M)


def option_entries(lines):
    """The "  --name VALUE   text" entries of an option block, with their continuation lines."""
    entries = []
    for line in lines:
        if line.startswith(" " * OPTION_COLUMN) and entries:
            entries[-1][1].append(line.strip())
            continue
        match = re.match(r"^  (\S.*?)(?:\s{2,}(.*))?$", line)
        if match:
            entries.append((match.group(1), [match.group(2) or ""]))
        else:
            entries.append((None, [line.strip()]))
    return entries


def command_section(cli, name):
    out = ['.SS "%s"' % name]
    blocks = paragraphs(help_of(cli, name))
    out += [".nf"] + [roff(line) for line in blocks[0]] + [".fi"]
    for block in blocks[1:]:
        if block[0].startswith("  -"):
            for names, text in option_entries(block):
                if names is None:
                    out += [".PP", roff(" ".join(text))]
                else:
                    out += [".TP", ".B " + roff(names), roff(" ".join(part for part in text if part))]
        elif any(line.startswith("  ") for line in block):
            out += [".PP", ".nf"] + [roff(line) for line in block] + [".fi"]
        else:
            out += [".PP", roff(" ".join(line.strip() for line in block))]
    return out


def exit_status(cli):
    status = [block for block in paragraphs(help_of(cli)) if block[0].startswith("Exit status:")][0]
    text = " ".join(status)[len("Exit status:"):].strip()
    out = ["[EXIT STATUS]"]
    for code, meaning in re.findall(r"(\d) ([^;]*?)(?:;|$)", text.split(". Each")[0]):
        out += [".TP", ".B " + code, roff(meaning.strip().rstrip("."))]
    return out + [".PP", roff("Each command's section above says when it returns which.")]


def examples(readme):
    """The sh code blocks of the README's command-line section, each under its subsection's title."""
    section = readme.split("\n## Command-line tool\n", 1)[1].split("\n## ", 1)[0]
    out = ["[EXAMPLES]"]
    title = "A noise check against the simulated device"
    for part in re.split(r"^(### .*)$", section, flags=re.M):
        if part.startswith("### "):
            title = part[4:].strip()
            continue
        for number, block in enumerate(re.findall(r"```sh\n(.*?)```", part, re.S)):
            if number == 0:
                out += [".PP", roff(title) + ":"]
            out += [".PP", ".nf", ".RS 4"]
            out += [roff(line) for line in block.rstrip("\n").split("\n")]
            out += [".RE", ".fi"]
    return out


def main():
    cli, static, readme, output = sys.argv[1:5]
    # Left-aligned: the long lists of CSV columns leave too few spaces to justify their lines.
    lines = [open(static, encoding="utf-8").read().rstrip("\n"), "", "[COMMANDS]", ".ad l"]
    for name in command_names(cli):
        lines += command_section(cli, name)
    lines += [""] + exit_status(cli) + [""] + examples(open(readme, encoding="utf-8").read())
    with open(output, "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
