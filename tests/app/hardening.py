#!/usr/bin/env python3
"""Reads the ELF headers of the built program and checks that it is hardened
as Debian builds its packages: a position-independent executable, full RELRO
with immediate binding, a non-executable stack, stack protector and fortified
C library calls in use, and every compile unit of ours built with
optimisation, -fstack-protector-strong, -fstack-clash-protection and
-fcf-protection (the compiler records its options in each unit's debug
information).

usage: hardening.py <program>
"""
import re
import subprocess
import sys

program = sys.argv[1]


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args, program], check=True, capture_output=True, text=True).stdout


failures = []
header = readelf("-h")
if not re.search(r"Type:\s+DYN", header):
    failures.append("not a position-independent executable: " + re.search(r"Type:.*", header).group(0))

dynamic = readelf("-d")
flags = " ".join(re.findall(r"\((?:FLAGS|FLAGS_1)\)\s+Flags:([^\n]*)", dynamic))
if "PIE" not in flags.split():
    failures.append("DT_FLAGS_1 lacks PIE")
if "BIND_NOW" not in flags.split() and "NOW" not in flags.split():
    failures.append("no immediate binding (BIND_NOW): RELRO is only partial")

segments = readelf("-l")
if "GNU_RELRO" not in segments:
    failures.append("no GNU_RELRO segment")
stack = re.search(r"GNU_STACK\s+(?:\S+\s+){5}(\S+)", segments)
if not stack or "E" in stack.group(1):
    failures.append("the stack is executable or unmarked")

# The program as a whole carries no IBT/SHSTK property: the C library's start
# files on Debian 12 lack it, and the linker marks a program only when every
# input has it. Control-flow protection is checked per compile unit below.

symbols = readelf("--dyn-syms")
if "__stack_chk_fail" not in symbols:
    failures.append("the stack protector is not used (__stack_chk_fail is not imported)")
fortified = set(re.findall(r"\b(__\w+_chk)\b", symbols)) - {"__stack_chk_fail"}
if not fortified:
    failures.append("no fortified C library call (__*_chk) is imported: _FORTIFY_SOURCE is off")

units = readelf("--debug-dump=info", "--dwarf-depth=1")
producers = re.findall(r"DW_AT_producer\s*:[^\n]*?(GNU C[^\n]*)", units)
if not producers:
    failures.append("no compile unit records its options (is the program built with debug information?)")
wanted = ["-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection"]
lacking = {}
for producer in producers:
    options = producer.split()
    missing = [w for w in wanted if not any(o == w or o.startswith(w + "=") for o in options)]
    if not any(re.fullmatch(r"-O[123s]|-Ofast", o) for o in options):
        missing.append("-O2 (fortified calls need optimisation)")
    for m in missing:
        lacking[m] = lacking.get(m, 0) + 1
for option, count in sorted(lacking.items()):
    failures.append(f"{count} of {len(producers)} compile units are built without {option}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"hardened: {len(producers)} compile units, {len(fortified)} fortified calls imported")
