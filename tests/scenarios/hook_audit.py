#!/usr/bin/env python3
"""Checks that the real program installs every hook setter of the runner.

usage: hook_audit.py <velmorant> <package> <source folder>

The program writes its start-up audit on the debug console: the hook setters
it was built with, and those never called. This test runs the program headless
on a package, requires that none is left uncalled, and then reads every header
of runner/: a setter that takes a routine, a table of them or an interface
object and is neither in the program's audit nor named below with its reason
fails the test, so a new setter cannot be added without being audited; and a
table handed out for writing (a function returning a non-const reference to
one) fails it too, since the program installs each table through its setter.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

velmorant, package, source = sys.argv[1:4]

# Setters whose default is the real behaviour: only tests call them.
TEST_SEAMS = {
    "Timing_SetClock": "a test clock in place of the monotonic clock",
    "VM_SetErrorSink": "receives interpreter errors in place of the error form",
    "Services_SetUrlLauncher": "records url_open in place of the desktop launcher",
    "Mci_SetHandler": "records MCI commands in place of the interpreter",
    "Data_SetErrorReporter": "the default is the runtime's error reporter",
    "Data_SetRandomSource": "the default is the script random generator",
    "DsSecureMap_SetMachineIdSource": "the default reads the machine id",
    "Error_SetFormRunner": "the default is the platform message box",
    "Error_SetFormBox": "the default is the platform button box",
    "Debug_SetInterpreterHooks": "the default is this library's bytecode interpreter",
    "VM_SetServices": "the default is the runner's scripts, extensions, strings, pump and debugger",
    "Profiler_SetNameSource": "the default reads the built-in function and code tables",
    "IAP_SetEventRunner": "the default runs the purchase event on the instances",
    "AudioCapture_Install": "the default is the sound library's capture device",
}
# State of one run rather than wiring: set when the feature starts.
RUN_STATE = {
    "Code_SetBytecodeSource": "the package loader, for a game shipped as bytecode",
    "GR_3D_SetRecorder": "drawing records the primitives of a 3D model while it builds the model",
    "IO_SetCursorSource": "the window, once one is made: a run without a window has no screen position",
}
ALLOWED = {**TEST_SEAMS, **RUN_STATE}

# The game runs until it is closed: the audit is written before the first room
# starts, so the run is ended once the log shows the game starting.
work = tempfile.mkdtemp(prefix="velmorant_hooks_")
try:
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
    log_path = os.path.join(work, "debug.log")
    program = subprocess.Popen([velmorant, "-headless", "-game", package, "-debugoutput", log_path], cwd=work,
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = ""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and program.poll() is None and "Run_Start" not in log:
        time.sleep(0.1)
        try:
            with open(log_path, encoding="utf-8", errors="replace") as f:
                log = f.read()
        except FileNotFoundError:
            pass
    ended_early = program.poll()
    if ended_early is None:
        program.terminate()
        program.wait(timeout=30)
finally:
    shutil.rmtree(work, ignore_errors=True)

failures = []
if ended_early is not None and ended_early != 0:
    failures.append("the program ended with %d before the game started" % ended_early)
listed = re.search(r"^Hook setters \((\d+)\): (.*)$", log, re.M)
if not listed:
    sys.exit("no start-up audit in the debug log:\n" + log)
audited = set(listed.group(2).split())
if len(audited) != int(listed.group(1)):
    failures.append("the audit names %d setters but counts %s" % (len(audited), listed.group(1)))
missing = re.search(r"^Hook setters not installed: (.*)$", log, re.M)
if missing:
    failures.append("installed only by tests, never by the program: " + missing.group(1))
elif not re.search(r"^Hook setters: all installed$", log, re.M):
    failures.append("the audit does not say whether every setter was installed")

# Every setter of the runner's headers (Name_Set..., Name_Part_Install...,
# Name_Add...) that takes a routine, a table of them or an interface object.
declaration = re.compile(r"^\s*void\s+([A-Za-z0-9_]+?_(?:Set|Install|Add)[A-Za-z0-9]*)\s*\(([^;]*)\)\s*;", re.M)
# (A boundary table taken by const reference is installed; one taken by plain
# reference is being filled by a module for the program to install.)
takes_routine = re.compile(r"\(\s*\*|\bconst\s+\w*Interface\b|\b\w*(Fn|Hooks|Lookup|Access|Poster|Source|Services|ServiceTable|Table|Runner"
                           r"|Hook|Sink|Launcher|Clock|Reader|Walker|Drawer|Handler|Directory|Host|Target|Backend)\b")
# A table of routines handed out for writing.
writable_table = re.compile(r"^\s*(\w*(?:Hooks|Interface|ServiceTable|Services))\s*&\s*(\w+)\s*\(\s*\)\s*;", re.M)
declared = set()
for folder, _, files in os.walk(os.path.join(source, "runner")):
    for name in files:
        if name.endswith(".h"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            for m in declaration.finditer(text):
                if takes_routine.search(m.group(2)):
                    declared.add(m.group(1))
            for m in writable_table.finditer(text):
                failures.append("%s hands out its %s for writing: the program installs it through one setter"
                                % (m.group(2), m.group(1)))
for name in sorted(declared - audited - set(ALLOWED)):
    failures.append("%s takes a routine but is not in the start-up audit (RUNNER_HOOK_SETTER)" % name)
for name in sorted(set(ALLOWED) & audited):
    failures.append("%s is audited: drop it from the list of exceptions" % name)
for name in sorted(set(ALLOWED) - declared):
    failures.append("%s is listed as an exception but no header declares it" % name)
for required in ("Core_InstallHost", "Net_SetHooks", "Integrations_InstallServices",
                 "Gamepad_SetEventPoster", "Interpreter_Install", "Physics_InstallServices",
                 "Audio_InstallServices", "Graphics_Install"):
    if required not in audited:
        failures.append("%s is not in the start-up audit" % required)

if failures:
    sys.exit("\n".join(failures))
print("%d hook setters audited and installed" % len(audited))
