#!/usr/bin/env python3
"""Writes the bash completions of nimbra-cli and nimbra from their --help, so that they offer exactly the
commands and options the programs take.

Usage: bash_completion.py NIMBRA_CLI NIMBRA OUTPUT_FOLDER
"""

import re
import subprocess
import sys

# "  --name VALUE   text" or "  -h, --help   text"; VALUE in capitals or a list of choices.
OPTION = re.compile(r"^  (?:-h, )?(--[a-z0-9-]+)(?:[ =]([^ ]+))?(?:\s{2,}|$)", re.M)
CHOICES = re.compile(r"^[a-z0-9.]+(\|[a-z0-9.]+)+$")
# Values that name a file or a folder, completed as such.
FILE_VALUES = {"FILE", "FILE.dat", "OUT", "PREFIX", "PORT", "NAME"}


def help_of(program, *arguments):
    return subprocess.run([program, *arguments, "--help"], check=True, capture_output=True, text=True).stdout


def options_of(text):
    """Every option of a help text: name, and its value's name (None for a flag)."""
    return [(name, value) for name, value in OPTION.findall(text.split("\n\n", 1)[1])]


def case_lines(options, indent):
    """The case arms completing an option's value after it."""
    lines = []
    for name, value in options:
        if not value:
            continue
        if CHOICES.match(value):
            words = value.replace("|", " ")
            lines.append(f'{indent}{name}) COMPREPLY=($(compgen -W "{words}" -- "$cur")); return ;;')
        elif value in FILE_VALUES or "FILE" in value or value.endswith(".dat"):
            lines.append(f"{indent}{name}) _filedir; return ;;")
        else:
            lines.append(f"{indent}{name}) return ;;")
    return lines


def cli_completion(cli):
    commands = re.findall(r"^  ([a-z]+) ", help_of(cli).split("Commands:\n", 1)[1], re.M)
    out = [
        "# bash completion for nimbra-cli, made from its --help -*- shell-script -*-",
        "_nimbra_cli()",
        "{",
        "    local cur prev words cword",
        "    _init_completion || return",
        "    if ((cword == 1)); then",
        f'        COMPREPLY=($(compgen -W "{" ".join(commands)} help --help --version" -- "$cur"))',
        "        return",
        "    fi",
        "    local options",
        "    case ${words[1]} in",
    ]
    for command in commands:
        options = options_of(help_of(cli, command))
        out.append(f"        {command})")
        out.append("            case $prev in")
        out += case_lines(options, "                ")
        out.append("            esac")
        out.append(f'            options="{" ".join(name for name, _ in options)}"')
        out.append("            ;;")
    out += [
        "        *) return ;;",
        "    esac",
        "    if [[ $cur == -* ]]; then",
        '        COMPREPLY=($(compgen -W "$options" -- "$cur"))',
        "    else",
        "        _filedir",
        "    fi",
        "} &&",
        "    complete -F _nimbra_cli nimbra-cli",
    ]
    return "\n".join(out) + "\n"


def program_completion(program):
    options = options_of(help_of(program))
    out = [
        "# bash completion for nimbra, made from its --help -*- shell-script -*-",
        "_nimbra()",
        "{",
        "    local cur prev words cword",
        "    _init_completion || return",
        "    case $prev in",
    ]
    out += case_lines(options, "        ")
    out += [
        "    esac",
        "    if [[ $cur == -* ]]; then",
        f'        COMPREPLY=($(compgen -W "{" ".join(name for name, _ in options)}" -- "$cur"))',
        "    else",
        "        _filedir dat",
        "    fi",
        "} &&",
        "    complete -F _nimbra nimbra",
    ]
    return "\n".join(out) + "\n"


def main():
    cli, program, folder = sys.argv[1:4]
    with open(f"{folder}/nimbra-cli", "w", encoding="utf-8") as file:
        file.write(cli_completion(cli))
    with open(f"{folder}/nimbra", "w", encoding="utf-8") as file:
        file.write(program_completion(program))


if __name__ == "__main__":
    main()
