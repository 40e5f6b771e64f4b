#!/usr/bin/env python3
"""Fails when a kit library exports a name outside the kit's namespace.

Every symbol a library defines for others must belong to the inline
namespace pyrewick_kit, or be one of the C++ library's template
instantiations (std, __gnu_cxx) or the linker's own: a name of the global
namespace, such as create_sem(int, char const*), is one a host may define
too, and the host's would win.

Usage: check_kit_symbols.py NM LIBRARY...
"""

import re
import subprocess
import sys

OURS = "pyrewick_kit"
LIBRARY_SCOPES = {OURS, "std", "__gnu_cxx"}
LINKER_SYMBOLS = {"_init", "_fini", "__bss_start", "_edata", "_end"}
# Itanium prefixes of what belongs to a type: vtable, VTT, typeinfo, its name.
TYPE_DATA = re.compile(r"^T[VTIS]")
# Itanium prefixes of what belongs to an entity: guard variable, thread-local
# wrappers, a local entity (of its function's scope), thunks with offsets.
ENTITY_DATA = re.compile(r"^(GV|TW|TH|Z|T[hv](n?\d+_)+)")
STD_ABBREVIATION = re.compile(r"^S[tabsiod]")
IDENTIFIER = re.compile(r"^(\d+)")


def outermost_scope(symbol):
    """The outermost scope of a mangled name: "" for the global namespace,
    None for data of a type no namespace holds (a function, pointer or
    built-in type, whose typeinfo a sanitizer's checks emit)."""
    name, of_type = symbol[2:], False
    while match := TYPE_DATA.match(name) or ENTITY_DATA.match(name):
        name, of_type = name[match.end() :], match.re is TYPE_DATA
    nested = name.startswith("N")
    if nested:
        name = name[1:].lstrip("rVKRO")
    if STD_ABBREVIATION.match(name):
        return "std"
    length = IDENTIFIER.match(name)
    if of_type and not nested and not length:
        return None
    if not nested or not length:
        return ""  # a name, or an operator, of the global namespace
    return name[length.end() : length.end() + int(length.group(1))]


def exported(nm, library):
    """(mangled, readable) for every dynamic symbol the library defines."""

    def names(*flags):
        command = [nm, "-D", "--defined-only", "-j", *flags, library]
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout.splitlines()

    return list(zip(names(), names("-C")))


def strays(symbols):
    """The readable names of the symbols that belong to no allowed scope."""
    for mangled, readable in symbols:
        if mangled in LINKER_SYMBOLS:
            continue
        if not mangled.startswith("_Z") or outermost_scope(mangled) not in LIBRARY_SCOPES | {None}:
            yield readable


def main(nm, libraries):
    failed = False
    for library in libraries:
        symbols = exported(nm, library)
        if not any(OURS in readable for _, readable in symbols):
            print(f"{library}: exports nothing of {OURS}")
            failed = True
        for readable in strays(symbols):
            print(f"{library}: exports {readable} outside {OURS}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    sys.exit(main(sys.argv[1], sys.argv[2:]))
