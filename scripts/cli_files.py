#!/usr/bin/env python3
"""Writes the manual page and the bash, zsh and fish completions of
`pyrewick` from the program's own option table (`pyrewick --list-options`)
and its `--help`, so that none of them can disagree with the program.

    python3 scripts/cli_files.py man --pyrewick build/pyrewick --template packaging/pyrewick.1.in -o pyrewick.1
    python3 scripts/cli_files.py bash|zsh|fish --pyrewick build/pyrewick -o FILE

The manual's template holds what the table does not (the description, the
window's keys, the files, the environment) and marks where the generated
sections go: @VERSION@, @SYNOPSIS@, @COMMANDS@, @OPTIONS@ and @EXIT_STATUS@;
`--set NAME=VALUE` fills any other @NAME@.
"""

import argparse
import dataclasses
import pathlib
import re
import subprocess
import sys

# A column of --help starts after two or more spaces.
COLUMNS = re.compile(r"^  (\S.*?)\s{2,}(\S.*)$")


@dataclasses.dataclass
class Option:
    name: str
    alias: str
    argument: str
    kind: str
    low: str
    high: str
    commands: list
    help: str


@dataclasses.dataclass
class Command:
    name: str
    usage: str  # the usage line after the name
    takes_audio: bool
    summary: str
    description: str = ""
    # The operands its --help lists besides AUDIO, as (usage, meaning):
    # ("reset", "back to the defaults"), ("(none)", ...).
    operands: list = dataclasses.field(default_factory=list)

    def actions(self):
        """The words its operands start with, each with its meaning:
        ("set", "change keys: ..."), ("reset", ...)."""
        return [(usage.split()[0], meaning) for usage, meaning in self.operands if re.match(r"[a-z]", usage)]

    def action_words(self):
        return " ".join(word for word, _ in self.actions())


@dataclasses.dataclass
class Interface:
    version: str
    options: list
    commands: list
    exit_statuses: list  # (status, meaning)
    audio_help: str


def run(pyrewick, *arguments):
    return subprocess.run([pyrewick, *arguments], check=True, capture_output=True, text=True).stdout


def tables(listing):
    """The listing's tables, each a list of dicts keyed by its header line."""
    for block in listing.strip("\n").split("\n\n"):
        lines = block.splitlines()
        header = lines[0].split("\t")
        yield [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def help_sections(text):
    """A command's --help: the description paragraph, the rows of its operand
    and option list, and the rows of its exit statuses, each row a (first
    column, text) pair with continuation lines joined."""
    lines = text.splitlines()
    description = []
    for line in lines[1:]:
        if not line.strip():
            break
        description.append(line.strip())
    sections = {"": [], "exit status:": []}
    current = ""
    for line in lines[len(description) + 1:]:
        if line.endswith(":") and not line.startswith(" "):
            current = line
            continue
        match = COLUMNS.match(line)
        if match:
            sections.setdefault(current, []).append([match.group(1), match.group(2)])
        elif line.strip() and sections.get(current):
            sections[current][-1][1] += " " + line.strip()
    return " ".join(description), sections


def read_interface(pyrewick):
    options, commands = tables(run(pyrewick, "--list-options"))
    interface = Interface(
        version=run(pyrewick, "--version").split()[-1],
        options=[Option(o["option"], o["alias"], o["argument"], o["kind"], o["min"], o["max"],
                        o["commands"].split(","), o["help"]) for o in options],
        commands=[Command(c["command"], c["operands"], c["takes-audio"] == "yes", c["summary"]) for c in commands],
        exit_statuses=[], audio_help="")
    for command in interface.commands:
        command.description, sections = help_sections(run(pyrewick, command.name, "--help"))
        interface.exit_statuses = interface.exit_statuses or [tuple(row) for row in sections["exit status:"]]
        for first, text in sections[""]:
            if first == "AUDIO":
                interface.audio_help = text
            elif not first.startswith("-"):
                command.operands.append((first, text))
    return interface


# The manual page.

def roff(text):
    """Text for roff: backslashes kept, option dashes as minus signs, no line
    taken for a request."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w-])-(?=[-\w])", r"\\-", text)
    text = re.sub(r"(?<=\\-)-", r"\\-", text)
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.MULTILINE)


def man_option_heading(option):
    names = [f"\\fB{roff(name)}\\fR" for name in (option.alias, option.name) if name]
    heading = ", ".join(names)
    return heading + (f" \\fI{roff(option.argument)}\\fR" if option.argument else "")


def man_synopsis(interface):
    lines = []
    for command in interface.commands:
        lines += [".SY pyrewick", f"\\fB{command.name}\\fR {roff(command.usage)}", ".YS"]
    lines += [".SY pyrewick", "\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR", ".YS"]
    return "\n".join(lines)


def man_commands(interface):
    lines = []
    for command in interface.commands:
        lines += [".TP", f"\\fBpyrewick {command.name}\\fR {roff(command.usage)}", roff(command.description)]
        if command.operands:
            lines.append(".RS")
            for usage, meaning in command.operands:
                lines += [".TP", f"\\fB{roff(usage)}\\fR", roff(meaning)]
            lines.append(".RE")
    lines += [".TP", "\\fIAUDIO\\fR", roff(interface.audio_help)]
    return "\n".join(lines)


def man_options(interface):
    lines = []
    for option in interface.options:
        text = option.help
        if option.low or option.high:
            text += f"; from {option.low} to {option.high}"
        text += ". Taken by " + ", ".join(option.commands) + "."
        lines += [".TP", man_option_heading(option), roff(text)]
    return "\n".join(lines)


def man_exit_statuses(interface):
    lines = []
    for status, meaning in interface.exit_statuses:
        lines += [".TP", f"\\fB{roff(status)}\\fR", roff(meaning[0].upper() + meaning[1:] + ".")]
    return "\n".join(lines)


def manual(interface, template, values):
    page = template
    for marker, text in (("@VERSION@", interface.version), ("@SYNOPSIS@", man_synopsis(interface)),
                         ("@COMMANDS@", man_commands(interface)), ("@OPTIONS@", man_options(interface)),
                         ("@EXIT_STATUS@", man_exit_statuses(interface)),
                         *((f"@{name}@", roff(value)) for name, value in values.items())):
        if marker not in page:
            raise SystemExit(f"cli_files: the template has no {marker}")
        page = page.replace(marker, text)
    unfilled = re.search(r"@[A-Z_]+@", page)
    if unfilled:
        raise SystemExit(f"cli_files: nothing fills {unfilled.group(0)} in the template")
    return page


# The completions. Each option's argument completes by its kind: files,
# directories, or nothing for numbers and names.

HEADER = "generated from `pyrewick --list-options` by scripts/cli_files.py; do not edit"


def command_options(interface, command):
    return [option for option in interface.options if command.name in option.commands]


def option_words(option):
    return [name for name in (option.alias, option.name) if name]


def bash(interface):
    def words(options):
        return " ".join(word for option in options for word in option_words(option))

    actions = {"file": "COMPREPLY=($(compgen -f -- \"$cur\"))", "directory": "COMPREPLY=($(compgen -d -- \"$cur\"))"}
    takers = {}  # an action: the options whose argument completes so
    for option in interface.options:
        if option.argument:
            takers.setdefault(actions.get(option.kind, "COMPREPLY=()"), []).extend(option_words(option))
    lines = [f"# bash completion for pyrewick, {HEADER}", "_pyrewick() {",
             "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}",
             "    if [ \"$COMP_CWORD\" -eq 1 ]; then",
             "        COMPREPLY=($(compgen -W \"" + " ".join(c.name for c in interface.commands) +
             " --help --version\" -- \"$cur\"))", "        return", "    fi", "    case $prev in"]
    for action, names in takers.items():
        lines.append(f"        {'|'.join(names)}) {action}; return ;;")
    lines += ["    esac", "    local options= audio= actions=", "    case ${COMP_WORDS[1]} in"]
    for command in interface.commands:
        audio = " audio=yes;" if command.takes_audio else ""
        actions = f" actions=\"{command.action_words()}\";" if command.actions() else ""
        lines.append(f"        {command.name}) options=\"{words(command_options(interface, command))}\";{audio}{actions} ;;")
    lines += ["        *) return ;;", "    esac",
              "    if [[ $cur != -* && -n $actions && $COMP_CWORD -eq 2 ]]; then",
              "        COMPREPLY=($(compgen -W \"$actions\" -- \"$cur\"))",
              "    elif [[ $cur == -* || -z $audio ]]; then",
              "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))",
              "    else", "        COMPREPLY=($(compgen -f -- \"$cur\"))", "    fi",
              "}", "# Words that name files are quoted as file names and get a slash when they are folders.",
              "complete -o filenames -F _pyrewick pyrewick", ""]
    return "\n".join(lines)


def zsh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def zsh_option_words(option):
    description = option.help.replace("\\", "\\\\").replace("[", "\\[").replace("]", "\\]")
    action = {"file": "_files", "directory": "_files -/"}.get(option.kind, " ")
    exclusive = f"({' '.join(option_words(option))})" if option.alias else ""
    words = []
    for name in option_words(option):
        form = name + ("=" if option.argument and name.startswith("--") else "")
        message = option.argument.replace(":", "\\:")
        argument = f":{message}:{action}" if option.argument else ""
        words.append(zsh_quote(f"{exclusive}{form}[{description}]{argument}"))
    return words


def zsh(interface):
    lines = ["#compdef pyrewick", f"# {HEADER}", "", "_pyrewick() {", "    local -a commands",
             "    commands=("]
    for command in interface.commands:
        entry = command.name + ":" + command.summary.replace(":", "\\:")
        lines.append(f"        {zsh_quote(entry)}")
    lines += ["    )", "    if (( CURRENT == 2 )); then", "        _describe -t commands 'pyrewick command' commands",
              "        return", "    fi", "    local command=${words[2]}", "    shift words", "    (( CURRENT-- ))",
              "    case $command in"]
    for command in interface.commands:
        words = [word for option in command_options(interface, command) for word in zsh_option_words(option)]
        if command.takes_audio:
            words.append(zsh_quote("1:AUDIO:_files"))
        if command.actions():
            words.append(zsh_quote(f"1:action:({command.action_words()})"))
        lines.append(f"        {command.name}) _arguments -s \\")
        lines += [f"            {word} \\" for word in words[:-1]]
        lines.append(f"            {words[-1]} ;;")
    lines += ["    esac", "}", "", "_pyrewick \"$@\"", ""]
    return "\n".join(lines)


def fish_quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def fish(interface):
    lines = [f"# fish completion for pyrewick, {HEADER}", "complete -c pyrewick -f"]
    for command in interface.commands:
        lines.append(f"complete -c pyrewick -n __fish_use_subcommand -a {command.name} -d {fish_quote(command.summary)}")
    lines += ["complete -c pyrewick -n __fish_use_subcommand -l help -s h -d 'show the commands'",
              "complete -c pyrewick -n __fish_use_subcommand -l version -d 'show the version'"]
    for option in interface.options:
        condition = fish_quote("__fish_seen_subcommand_from " + " ".join(option.commands))
        names = f"-l {option.name[2:]}" + (f" -s {option.alias[1:]}" if option.alias else "")
        argument = {"file": " -r -F", "directory": " -x -a '(__fish_complete_directories)'"}.get(
            option.kind, " -x" if option.argument else "")
        lines.append(f"complete -c pyrewick -n {condition} {names}{argument} -d {fish_quote(option.help)}")
    for command in interface.commands:
        condition = fish_quote("__fish_seen_subcommand_from " + command.name)
        for word, meaning in command.actions():
            lines.append(f"complete -c pyrewick -n {condition} -a {word} -d {fish_quote(meaning)}")
    audio = " ".join(c.name for c in interface.commands if c.takes_audio)
    lines += [f"complete -c pyrewick -n {fish_quote('__fish_seen_subcommand_from ' + audio)} -F", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["man", "bash", "zsh", "fish"])
    parser.add_argument("--pyrewick", required=True, help="the built program")
    parser.add_argument("--template", help="the manual page's template (man)")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                        help="a value for @NAME@ in the template (man)")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()
    interface = read_interface(args.pyrewick)
    if args.kind == "man":
        if not args.template:
            parser.error("man needs --template")
        values = dict(pair.split("=", 1) for pair in args.set)
        text = manual(interface, pathlib.Path(args.template).read_text(encoding="utf-8"), values)
    else:
        text = {"bash": bash, "zsh": zsh, "fish": fish}[args.kind](interface)
    pathlib.Path(args.output).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
