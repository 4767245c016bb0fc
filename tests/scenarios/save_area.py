#!/usr/bin/env python3
"""Runs the real program -headless on files.win (bytecode_package.cpp) after
planting in its save area and game folder what a hostile package or an
unlucky run leaves there:

- symbolic links that lead out of the save area (to a folder, a file, an
  archive) and out of the game folder: every built-in refuses them and
  nothing outside is read, written, moved or removed (file_delete of a link's
  own name removes that name, never what it leads to);
- links that stay inside (relative and absolute): they keep working;
- a FIFO: refused at once (the run would otherwise hang);
- a save that cannot be written (the run's file size limit is below what
  settings.ini grows to; a file stands where a folder should be): the failure
  is reported on the output console and in the debug output, the old file
  stays as it was;
- unfinished saves and temporary folders of killed runs: removed at start-up,
  a fresh one kept.

- archives whose entries share their bytes, or that hold an entry with a
  name leading out: nothing of them is written; an unzip limit setting that
  is no number is reported once.

usage: save_area.py <velmorant> <package maker> <work folder>
"""
import os
import resource
import shutil
import signal
import subprocess
import struct
import sys
import time
import zipfile
import zlib

velmorant, maker, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
subprocess.run([maker, work], check=True)
game = os.path.join(work, "game")
os.makedirs(game)
os.rename(os.path.join(work, "files.win"), os.path.join(game, "files.win"))
package = os.path.join(game, "files.win")
save = os.path.join(work, "data", "bytecode")
outside = os.path.join(work, "outside")
temp = os.path.join(work, "tmp")


def put(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(text)


def get(path):
    with open(path, newline="") as f:
        return f.read()


def write_zip(path, entry, text):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(entry, text)


def quoting_zip():
    """Four deflated entries, each of whose data begins with a stored block
    quoting the next entry's local header: every entry is sound on its own,
    but they share their bytes and unpack to far more than the archive holds."""
    kernel_text = b"k" * 100000
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    kernel = packer.compress(kernel_text) + packer.flush()
    names = [b"f0", b"f1", b"f2", b"f3"]

    def local_header(name, out, compressed):
        return (b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, 0, 8, 0, 0x21, zlib.crc32(out), compressed, len(out),
                                             len(name), 0) + name)

    headers, outs, datas = [None] * 4, [None] * 4, [None] * 4
    for k in reversed(range(4)):
        if k == 3:
            datas[k], outs[k] = kernel, kernel_text
        else:
            quoted = headers[k + 1]
            stored = b"\0" + struct.pack("<HH", len(quoted), ~len(quoted) & 0xFFFF)
            datas[k], outs[k] = stored + quoted + datas[k + 1], quoted + outs[k + 1]
        headers[k] = local_header(names[k], outs[k], len(datas[k]))
    archive = headers[0] + datas[0]
    central, offset = len(archive), 0
    for k in range(4):
        archive += b"PK\x01\x02" + struct.pack("<HHHHHHIIIHHHHHII", 20, 20, 0, 8, 0, 0x21, zlib.crc32(outs[k]),
                                               len(datas[k]), len(outs[k]), len(names[k]), 0, 0, 0, 0, 0, offset)
        archive += names[k]
        offset += len(headers[k]) + 5  # the next header follows this one's stored-block header
    return archive + b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 4, 4, len(archive) - central, central, 0)


def age(path):
    hour_ago = time.time() - 3600
    os.utime(path, (hour_ago, hour_ago), follow_symlinks=False)


def snapshot(folder):
    """Every entry below the folder (links not followed) with its kind and bytes."""
    entries = {}
    for parent, folders, names in os.walk(folder):
        for name in folders + names:
            path = os.path.join(parent, name)
            key = os.path.relpath(path, folder)
            if os.path.islink(path):
                entries[key] = "link " + os.readlink(path)
            elif os.path.isdir(path):
                entries[key] = "folder"
            else:
                with open(path, "rb") as f:
                    entries[key] = f.read()
    return entries


put(os.path.join(outside, "secret.txt"), "secret\n")
put(os.path.join(outside, "conf.ini"), "[a]\nb=outside\n")
put(os.path.join(outside, "dir", "keep.txt"), "keep\n")
write_zip(os.path.join(outside, "archive.zip"), "from_outside.txt", "zipped outside\n")

real = os.path.join(save, "real")
put(os.path.join(real, "inner.txt"), "inner\n")
put(os.path.join(real, "moving.txt"), "moving\n")
put(os.path.join(real, "conf.ini"), "[a]\nb=inside\n")
write_zip(os.path.join(real, "archive.zip"), "unzipped.txt", "zipped inside\n")
os.symlink(outside, os.path.join(save, "out"))
os.symlink(os.path.join(outside, "secret.txt"), os.path.join(save, "outfile"))
os.symlink(os.path.join(outside, "archive.zip"), os.path.join(save, "outzip"))
os.symlink("real", os.path.join(save, "in"))
os.symlink(real, os.path.join(save, "inabs"))
os.symlink("real/inner.txt", os.path.join(save, "infile"))
put(os.path.join(game, "own", "data.txt"), "game data\n")
os.symlink(os.path.join(outside, "secret.txt"), os.path.join(game, "gameout.txt"))
os.symlink("own/data.txt", os.path.join(game, "gamein.txt"))
os.mkfifo(os.path.join(save, "pipe.ini"))
# Hostile archives: entries sharing their bytes, and a sound entry beside one
# whose name leads out of the target folder; neither writes anything.
with open(os.path.join(save, "quoting.zip"), "wb") as f:
    f.write(quoting_zip())
with zipfile.ZipFile(os.path.join(save, "mixed.zip"), "w") as z:
    z.writestr("good.txt", "good\n")
    z.writestr("../escape.txt", "escaped\n")

old_settings = '[video]\r\nfull="1"\r\n'
put(os.path.join(save, "settings.ini"), old_settings)
put(os.path.join(save, "blocker"), "a file, not a folder\n")

stale = [os.path.join(save, "settings.ini.tmpAb12Cd"), os.path.join(save, "taunts", "taunt1.tnt.tmpXy34Zw")]
fresh = os.path.join(save, "fresh.ini.tmpNew123")
for path in stale + [fresh]:
    put(path, "half")
for path in stale:
    age(path)
dead = os.path.join(temp, "kw_ttt_Dead01")
put(os.path.join(dead, "seq", "intro.png"), "png")
age(dead)

before = snapshot(outside)


def limit_file_size():
    # settings.ini grows to 64 KiB; the run may write 16 KiB per file. The
    # signal is ignored so that the write fails with EFBIG instead.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (16 * 1024, 16 * 1024))


output, debug = os.path.join(work, "output.txt"), os.path.join(work, "debug.log")
# A total unzip limit that is no number of megabytes: said once, the default kept.
env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), TMPDIR=temp, VELMORANT_UNZIP_LIMIT_MB="lots")
failures = []
try:
    run = subprocess.run([velmorant, "-headless", "-game", package, "-output", output, "-debugoutput", debug],
                         cwd=work, env=env, capture_output=True, text=True, timeout=60, preexec_fn=limit_file_size)
except subprocess.TimeoutExpired:
    print("the run did not end within a minute (a FIFO waited on?)")
    sys.exit(1)
said, logged = get(output), get(debug)
if run.returncode != 0:
    failures.append(f"exit code {run.returncode}: {run.stderr}")

expected = [
    # links out
    "-1", "-1", "0", "0", "-1", "-1",  # reads, exists, buffer_load, the game folder's link
    "1", "0", "-1", "0", "0",          # file_delete of the link's name and through the link, file_copy,
                                       # file_rename, directory_create
    "0", "0", "",                      # zip_unzip from and into a link out, file_find_first
    "none",                            # ini_read_string of out/conf.ini
    # links in
    "inner", "", "inner", "", "inner", "", "game data", "",  # file_text_readln keeps the line's end
    "0", "1", "1", "1", "archive.zip",  # file_copy, file_rename, zip_unzip, directory_create, file_find_first
    "inside",
    # the FIFO
    "0", "-1", "-1", "-1", "-1", "none",  # file_exists, text, buffer, binary and font reads, the INI
    "0", "0",  # the hostile archives

    "done",
]


def printed(text):
    """The lines the package printed, without the file layer's reports and
    the runtime errors of buffer_load (a name it cannot load) and the word on
    the unzip limit setting."""
    lines, in_error, after_error = [], False, False
    for line in text.split("\n")[:-1]:
        if line.startswith("ERROR!!! :: ####"):
            in_error = True
        elif in_error:
            in_error = not line.startswith("ksc_Object_obj_hello_Create_0")
            after_error = not in_error
        elif after_error and line == "":
            after_error = False  # the blank line that ends the error's text
        elif not line.startswith(("Error! could not write", "Error! refused to read")) and \
                "VELMORANT_UNZIP_LIMIT_MB" not in line:
            lines.append(line)
    return lines


lines = printed(said)
refused = f"Error! refused to read file '{os.path.join(save, 'out', 'secret.txt')}': it leads outside the save area"
if refused not in said:
    failures.append("a read through a link out is not reported with the file and the reason")
if said.count("Cannot load buffer file") != 2:
    failures.append("buffer_load through a link out or of a FIFO did not fail with its error")
if lines != expected:
    failures.append("printed:\n" + "\n".join(lines) + "\nnot:\n" + "\n".join(expected))

if snapshot(outside) != before:
    failures.append("a link out of the save area reached outside: " + repr(snapshot(outside)))
for name in ["unpacked", "copied.txt", "stolen.txt"]:
    if os.path.lexists(os.path.join(save, name)):
        failures.append(f"{name} was made from a link out")
for name, want in [("copied.txt", "inner\n"), ("moved.txt", "moving\n"), ("unpacked/unzipped.txt", "zipped inside\n")]:
    path = os.path.join(real, name)
    if not os.path.exists(path) or get(path) != want:
        failures.append(f"real/{name} was not made through a link in")
if 'c="added"' not in get(os.path.join(real, "conf.ini")):
    failures.append("the INI through a link in was not written")
for link in ["out", "outzip", "infile"]:
    if not os.path.islink(os.path.join(save, link)):
        failures.append(f"the link {link} was removed or replaced")
# (the text file opened for append on it is written at the end of the run,
# as a file of the save area's own under the name that is free by then)
if os.path.islink(os.path.join(save, "outfile")):
    failures.append("file_delete of the link outfile left the link")
if not os.path.isdir(os.path.join(real, "newdir")) or os.path.exists(os.path.join(outside, "newdir")):
    failures.append("directory_create went through the wrong link")

for folder in ["quoting", "mixed"]:
    if os.path.lexists(os.path.join(save, folder)):
        failures.append(f"the hostile archive {folder}.zip wrote " + repr(snapshot(os.path.join(save, folder))))
if os.path.lexists(os.path.join(save, "escape.txt")):
    failures.append("an archive entry escaped its target folder")
if said.count("VELMORANT_UNZIP_LIMIT_MB") != 1:
    failures.append("the unzip limit setting that is no number is not reported once on the console")

if get(os.path.join(save, "settings.ini")) != old_settings:
    failures.append("the failed save changed settings.ini: " + get(os.path.join(save, "settings.ini"))[:80])
for name in ["settings.ini", "blocker/buffer.bin"]:
    line = f"Error! could not write file '{os.path.join(save, name)}'"
    if line not in said or line not in logged:
        failures.append(f"the failed save of {name} is not reported on the console and in the debug output")
left = [n for n in os.listdir(save) if ".tmp" in n and n != os.path.basename(fresh)]
if left:
    failures.append(f"temporary files are left in the save area: {left}")

for path in stale + [dead]:
    if os.path.lexists(path):
        failures.append(f"the leftover {os.path.relpath(path, work)} was not removed at start-up")
if not os.path.exists(fresh):
    failures.append("a fresh temporary file (a copy may be writing it) was removed")

if failures:
    print("\n".join(failures))
    print("--- debug output ---\n" + logged[-3000:])
    sys.exit(1)
print("links out refused, links in followed, the FIFO refused, failed saves reported, leftovers removed")
