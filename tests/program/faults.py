#!/usr/bin/env python3
"""The program under injected file faults, SIGTERM and SIGHUP, links planted at the names
it writes, and a second writer of the month, on the real binary.

Round 1 runs one scripted session (create a month, two passes over day 5 and one over
day 12, open the month again, page the browser and print a day, a last write test,
exit) clean, then once for every file operation of the session and each of EROFS, EIO,
ENOSPC and ENXIO with that one operation failing (LOGBOOK_FAULTS ...*1@K). After every
run: the month file is absent or one of the states the clean session passes through at
its write-backs, and the whole clean result when the run ended normally; it has 31
records; no stray file is left; the run ended as the failed operation says (the
run-time report with the DOS number as exit code, the Retry/Abort box for a critical
error at a write test, a silent return for a refused one).

The script survives every such ending: each screen is entered with Enter, then "R" and
Enter. On the screen the R is refused or erased and the Enter is an empty entry; in a
Retry/Abort box the R retries (the fault is used up); after a silent return to the menu
the R is ignored and the Enter enters the screen again.

Round 2 ends day entry with SIGTERM at 20 points drawn with a fixed seed, and with
SIGHUP (the terminal closed) at 20 others. Headless runs
in virtual time, far ahead of any real clock, and day entry only ever blocks on keys, so
a signal sent after a real pause would land anywhere or after the end. Instead the
screenshot taken just before the chosen key is made a named pipe: writing it blocks the
program exactly there until the driver has sent the signal and drains the pipe. The
program then takes that key and must notice the request at its next look at the
keyboard: it must end with exit code 0 within a second, the month file holding every
completed pass plus what was typed in the pass under way.

Round 3 plants a link (or a file of the user's) at each name the program writes: the
write test's DUMMY.FIL, the temporary of a new month, the month, the file: printer. No
file a link leads to changes, a name of the user's is never taken over, and the session
keeps its entries; a month that is a link to a month elsewhere is written through it.

Round 4 shows the lock on the month: while a pass is under way (and until the day's
form is left) a second writer (util-linux flock) finds it held; while another writer
holds it, the day is refused and the month is left untouched.

Round 5 refuses the write-back of a pass (EIO once, a full disk, EACCES, the month or its
folder deleted while the pass is under way, the rescue refused beside the month too, and
nowhere to keep it): the run ends with the report, a second line names the file the pass
is kept in (beside the month, else in the home folder) and the import that puts it back,
and that import gives the month as the pass left it. Every run-time report of Round 1
after a failed write or flush of the month keeps its pass as well.

Round 6 prints into a folder and into a file on a disk too full for the printout (a
file size limit): the program carries on, says so on stderr, and leaves no printout
cut short (the file: printer cut back to what it held).

Round 7 is the journal a write-back puts beside the month (JAN2026.JNL) before it
overwrites day 4, whose record spans two disk blocks. Faults on the journal's own files
change nothing the user sees. The session is killed before every file call it makes
that can change the disk (strace, on entry, so the call is never made): a reader (export) sees the old or the new
month, never a mix, and a writer (the day form, or an import) settles what it finds to
exactly what the reader saw. Records torn sector by sector between old and new, with
the journal beside them, read and settle as the new record; journals torn while they
were written are dropped and the month stays old. A journal that reached a folder whose
day 4 holds other entries (a folder sync from another machine) is never applied there:
the day stays, and the journal's entries are kept aside for import.

Round 8 cuts the power: the same session in a loop-mounted ext4 and btrfs image, killed
before each write, fsync and unlink, the image copied before the kernel writes back what
was not flushed, and the copy mounted and checked as in Round 7. Skipped with a notice
without root, loop devices or strace.

Usage: faults.py LOGBOOK_BINARY BUILD_DIR
"""

import concurrent.futures
import fcntl
import hashlib
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

BIN = os.path.realpath(sys.argv[1])
BUILD = os.path.realpath(sys.argv[2])
TOOL = os.path.join(BUILD, "logbook-tool")
WORK = tempfile.mkdtemp(prefix="faults-")
CLOCK = "2026-01-05 09:00:00"
MONTH = "JAN2026.DTA"
RECORD = 1310
DAYS = 31
failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message, flush=True)


def enter(name):
    """Enters a screen from the menu so that a box or a silent return is ridden out."""
    return "<Enter><shot %s>R<Enter>" % name


def pass_keys(entries):
    """One pass over the ten slots: a text typed into the slots named, Enter elsewhere."""
    return "".join("<Space>%s<Enter>" % entries[s] if s in entries else "<Enter>" for s in range(1, 11))


# Each cut marks the end of a step whose result is a state of the month file.
SESSION = [
    ("x<Right><Right>" + enter("e3") + "jan2026<Enter>", "created"),
    ("<wait 3000><Left><Left>" + enter("e1") + "5<Enter>1" + pass_keys({1: "l;ylfu", 2: "`Meeting at 10"}), "pass1"),
    ("<Enter>" + pass_keys({3: "`Lunch", 10: "`Night"}), "pass2"),
    ("<Ctrl+C>12<Enter>1" + pass_keys({4: "`Day twelve"}), "pass3"),
    ("<Ctrl+C>0<Enter><Right><Right>" + enter("e3b") + "jan2026<Enter>", None),
    ("<Left>" + enter("e2") + "<Home><PgDn><PgDn><PgDn><PgDn><Ctrl+P><wait 8000><PgDn><Esc><Enter>", None),
    ("<Left><Enter><shot tail>A<Enter>0<Enter><Esc><Esc>", None),
]
WRITE_TESTS = ["e3", "e1", "e3b", "e2", "tail"]

OPS = ["open", "create", "read", "write", "close", "flush"]
NAMES = ["DUMMY.FIL", "JAN2026.$$$", MONTH, "LPT1", "TITLE6.FIG"]
ERRNOS = ["EROFS", "EIO", "ENOSPC", "ENXIO"]
CRITICAL = {"EROFS", "EIO", "ENXIO"}

# The DOS number a failed operation reports, by operation and errno.
DISK_CODES = {
    "open": {"EROFS": 5, "EIO": 30, "ENOSPC": 5, "ENXIO": 15},
    "create": {"EROFS": 5, "EIO": 29, "ENOSPC": 5, "ENXIO": 15},
    "read": {"EROFS": 30, "EIO": 30, "ENOSPC": 30, "ENXIO": 30},
    "write": {"EROFS": 29, "EIO": 29, "ENOSPC": 101, "ENXIO": 29},
    "close": {"EROFS": 29, "EIO": 29, "ENOSPC": 101, "ENXIO": 29},
    "flush": {"EROFS": 29, "EIO": 29, "ENOSPC": 101, "ENXIO": 29},
}


def expected_codes(op, name, errno):
    if name == "LPT1":
        return {30 if op in ("open", "read") else 29}
    codes = {DISK_CODES[op][errno]}
    if name == MONTH and op == "open":
        codes.add(5)  # an existing month that looks missing is not made anew over itself
    return codes


def read_png(path):
    """The pixels of an 8-bit RGB PNG as rows of bytes."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, path
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return rows


def box_part(path):
    """The question and the two buttons of the Retry/Abort box: the same for every error."""
    return b"".join(row[230 * 3:470 * 3] for row in read_png(path)[148:232])


class Result:
    def __init__(self, rc, err, files, shots, printed, seconds):
        self.rc, self.err, self.files, self.shots, self.printed, self.seconds = rc, err, files, shots, printed, seconds

    def same_as(self, other):
        return (self.rc, self.err, self.files, self.shots, self.printed) == (
            other.rc, other.err, other.files, other.shots, other.printed)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


KEPT = re.compile(r"^logbook: the entries of day (\d+) of \S+ are kept in (\S+); put them back with: "
                  r"logbook-tool import (\S+) --into (\S+) --overwrite$", re.M)


def put_back(label, r):
    """Follows the kept line of a run, if any: the file it names exists, and the import it
    gives puts the pass into the month. The month's bytes afterwards, or None."""
    kept = KEPT.search(r.err)
    if not kept:
        return None
    path, into = kept.group(3), kept.group(4)
    if not os.path.isfile(path) or kept.group(2) != path:
        fail("%s: the pass is said to be kept in %s, which is no file" % (label, path))
        return None
    proc = subprocess.run([TOOL, "import", path, "--into", into, "--overwrite"], capture_output=True, timeout=60)
    month_path = os.path.join(into, MONTH)
    if proc.returncode != 0 or not os.path.isfile(month_path):
        fail("%s: putting the pass back failed (%d): %s" % (label, proc.returncode, proc.stderr.decode().strip()))
        return None
    with open(month_path, "rb") as f:
        return f.read()


def program_env(work, extra=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LOGBOOK_")}
    # A home of the run's own, where a pass is kept when its folder refuses it.
    env.update(LOGBOOK_VIDEO="headless", LOGBOOK_KEYS="keys.txt", LOGBOOK_SHOTS="shots",
               LOGBOOK_DATA_DIR=os.path.join(BUILD, "data"), LOGBOOK_CLOCK=CLOCK, HOME=work + "-home")
    env.update(extra or {})
    return env


def run(name, keys, faults=None, setup=None, env_extra=None):
    work = os.path.join(WORK, name)
    os.makedirs(work)
    with open(os.path.join(work, "keys.txt"), "w") as f:
        f.write(keys)
    if setup:
        setup(work)
    env = program_env(work, env_extra)
    if faults:
        env["LOGBOOK_FAULTS"] = faults
    start = time.monotonic()
    proc = subprocess.run([BIN], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    seconds = time.monotonic() - start
    files = {}
    for entry in os.listdir(work):
        path = os.path.join(work, entry)
        if entry not in ("keys.txt", "shots", "PRINTOUT") and os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                files[entry] = f.read()
    shots_dir = os.path.join(work, "shots")
    shots = {s[:-4]: digest(os.path.join(shots_dir, s)) for s in os.listdir(shots_dir)} if os.path.isdir(shots_dir) else {}
    printed_dir = os.path.join(work, "PRINTOUT")
    printed = sorted(p for p in os.listdir(printed_dir) if p.endswith(".prn")) if os.path.isdir(printed_dir) else []
    result = Result(proc.returncode, proc.stderr.decode(errors="replace"), files, shots, printed, seconds)
    result.work = work
    return result


# ---------------------------------------------------------------------------------
# Round 1: one fault at every file operation of the session.

full_keys = "".join(keys for keys, _ in SESSION)
clean = run("clean", full_keys)
# The one line that says where the printout went.
if clean.rc != 0 or clean.err != "logbook: printout saved in PRINTOUT: printout-0001.prn, .png, .pdf\n":
    fail("the clean session ended with %d: %s" % (clean.rc, clean.err))
if set(clean.shots) != set(WRITE_TESTS):
    fail("the clean session took shots %s" % sorted(clean.shots))
if clean.printed != ["printout-0001.prn"]:
    fail("the clean session printed %s" % clean.printed)

# The states of the month file at the end of each step, from sessions cut there.
states = {}
for i, (_, cut) in enumerate(SESSION):
    if cut:
        r = run("cut-" + cut, "".join(keys for keys, _ in SESSION[:i + 1]))
        if r.rc != 3 or MONTH not in r.files:
            fail("the session cut after %s ended with %d and %s" % (cut, r.rc, sorted(r.files)))
        states[cut] = r.files.get(MONTH)
final = clean.files.get(MONTH)
if final != states.get("pass3") or len(set(states.values())) != len(states):
    fail("the passes do not each change the month file")

box_reference = None
r = run("box", full_keys, "create:DUMMY.FIL=EIO*1@5")
if r.rc == 0 and "tail" in r.shots and r.shots["tail"] != clean.shots["tail"]:
    box_reference = box_part(os.path.join(r.work, "shots", "tail.png"))
else:
    fail("no Retry/Abort box for a failed last write test (%d)" % r.rc)


def menu_part(path):
    """The menu's F1 button, which no screen of the month has there."""
    return b"".join(row[530 * 3:628 * 3] for row in read_png(path)[288:316])


def closing_part(path):
    """The Enter button and caption of the browser's closing box."""
    return b"".join(row[228 * 3:450 * 3] for row in read_png(path)[168:198])


menu_reference = menu_part(os.path.join(WORK, "box", "shots", "tail.png"))
# A month that cannot be opened (the browser's first open) shows the closing box at once.
r = run("closing", full_keys, "open:%s=EIO*1@11" % MONTH)
closing_reference = closing_part(os.path.join(r.work, "shots", "e2.png")) if "e2" in r.shots else None


def shot_kind(result, shot):
    if shot not in result.shots:
        return "missing"
    if result.shots[shot] == clean.shots[shot]:
        return "screen"
    path = os.path.join(result.work, "shots", shot + ".png")
    if box_reference and box_part(path) == box_reference:
        return "box"
    if closing_reference and closing_part(path) == closing_reference:
        return "closing"
    if menu_part(path) == menu_reference:
        return "menu"
    return "other"


def check(label, op, name, errno, r):
    month = r.files.get(MONTH)
    rescued = "JAN2026-day%02d-rescued.json"
    # A write of the month that failed leaves its journal: the record may be down in part.
    journalled = (MONTH, "DUMMY.FIL", "JAN2026.JNL") if name == MONTH and op in ("write", "flush") else (MONTH, "DUMMY.FIL")
    stray = sorted(f for f in r.files if f not in journalled + tuple(rescued % d for d in (5, 12)))
    if stray:
        fail("%s: left %s" % (label, stray))
    if r.files.get("DUMMY.FIL", b"") != b"":
        fail("%s: DUMMY.FIL is not empty" % label)
    if month is not None and len(month) != DAYS * RECORD:
        fail("%s: %s has %d bytes" % (label, MONTH, len(month)))
    if month is not None and month not in states.values():
        fail("%s: %s is in none of the session's states" % (label, MONTH))
    kinds = {shot: shot_kind(r, shot) for shot in WRITE_TESTS}
    if r.rc != 0:
        codes = expected_codes(op, name, errno)
        report = re.search(r"^Runtime error (\d+): ", r.err, re.M)
        if r.rc not in codes or not report or int(report.group(1)) != r.rc:
            fail("%s: exit %d, expected the report of one of %s; stderr: %s" % (label, r.rc, sorted(codes), r.err.strip()))
        # The browser and the write tests after it run unchecked: nothing there may end the run.
        if kinds["e2"] != "missing":
            fail("%s: ended with %d after the browser was entered" % (label, r.rc))
        # Once in day entry only a write-back writes or flushes the month: a failed one
        # keeps the pass aside, and putting it back gives the month as the pass left it.
        if name == MONTH and op in ("write", "flush") and kinds["e1"] != "missing" and not KEPT.search(r.err):
            fail("%s: the pass was not kept: %s" % (label, r.err.strip()))
        restored = put_back(label, r)
        if restored is not None and (restored not in states.values() or restored == states["created"]):
            fail("%s: the pass put back leaves %s in none of the session's states" % (label, MONTH))
        if restored is not None and os.path.exists(os.path.join(r.work, "JAN2026.JNL")):
            fail("%s: putting the pass back left the journal" % label)
        return
    if name == "TITLE6.FIG" and not r.shots and month is None:
        return  # a title picture that cannot be read ends the run at once, normally
    if month != final:
        fail("%s: ended normally without the session's entries in %s" % (label, MONTH))
    if "missing" in kinds.values():
        fail("%s: the session did not go through every screen (%s)" % (label, kinds))
    # A critical error shows the box (every printer failure is one); a refusal returns
    # to the menu. On entering the browser the closing box may also come at once.
    told = "box" if errno in CRITICAL or name == "LPT1" else "menu"
    if any(kinds[s] not in ("screen", told) + (("closing",) if s == "e2" else ()) for s in WRITE_TESTS):
        fail("%s: write tests show %s" % (label, kinds))
    if told not in kinds.values():
        fail("%s: the failure was never shown at a write test (%s)" % (label, kinds))


pool = concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0)) or 2)
active = {(op, name): {"quiet": 0, "last": 0} for op in OPS for name in NAMES}
runs = 0
k = 0
while active and k < 400:
    k += 1
    jobs = {}
    for (op, name) in active:
        for errno in ERRNOS:
            label = "%s:%s=%s*1@%d" % (op, name, errno, k)
            jobs[pool.submit(run, "f%d-%s-%s-%s" % (k, op, name, errno), full_keys, label)] = (label, op, name, errno)
    fired = set()
    for future in concurrent.futures.as_completed(jobs):
        label, op, name, errno = jobs[future]
        r = future.result()
        runs += 1
        if not r.same_as(clean):
            fired.add((op, name))
            check(label, op, name, errno, r)
        shutil.rmtree(r.work)
    for key in list(active):
        if key in fired:
            active[key].update(quiet=0, last=k)
        else:
            active[key]["quiet"] += 1
            # An operation whose failure changes nothing (a missing month looked for) may
            # sit between others: three quiet ones in a row end the operation's list.
            if active[key]["quiet"] == 3:
                counted = active.pop(key)["last"]
                if counted:
                    print("%-7s %-12s %3d operations" % (key[0], key[1], counted))
print("round 1: %d runs" % runs)

# ---------------------------------------------------------------------------------
# Round 2: SIGTERM during day entry.

def await_pipe(proc, deadline):
    """Waits until the program is held in opening a screenshot that is a named pipe."""
    while proc.poll() is None and time.monotonic() < deadline:
        try:
            with open("/proc/%d/wchan" % proc.pid) as f:
                if f.read().strip() == "wait_for_partner":
                    return
        except OSError:
            pass
        time.sleep(0.001)


def drain_pipe(proc, pipe, deadline):
    """Takes the picture out of the pipe, which lets the program go on; returns the reader."""
    # A signal may make the program open the pipe afresh, so until the whole picture
    # has come a read that finds no writer only means "not yet".
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    picture = b""
    while not picture.endswith(b"IEND\xaeB`\x82") and proc.poll() is None and time.monotonic() < deadline:
        try:
            chunk = os.read(reader, 65536)
        except BlockingIOError:
            chunk = None
        if not chunk:
            time.sleep(0.001)
        picture += chunk or b""
    return reader


# Items of the day-entry part, each with what it does to the log as the user sees it.
items = []


def add(keys, *effect):
    for key in re.findall(r"<[^>]+>|.", keys):
        items.append((key, effect))
        effect = ()


def add_pass(start, day, entries):
    add(start, "pass", day)
    for slot in range(1, 11):
        last = ("writeback",) if slot == 10 else ()
        if slot in entries:
            add("<Space>", "edit", slot)
            add("`")
            for ch in entries[slot]:
                add(ch, "type", ch)
            add("<Enter>", "commit", *last)
        else:
            add("<Enter>", *last)


add("R<Enter>5<Enter>")
add_pass("1", 5, {1: "First", 2: "Meeting at 10"})
add_pass("<Enter>", 5, {2: "Moved", 9: "Late"})
add("<Ctrl+C>12<Enter>")
add_pass("1", 12, {5: "Twelfth"})
add("<Ctrl+C>0<Enter>")


def model(upto):
    """The month as it must be after the items up to `upto` were taken and a quit came."""
    log, memory, day, editing, typed, in_pass = {}, {}, None, None, "", False
    for _, effect in items[:upto + 1]:
        e = list(effect)
        while e:
            what = e.pop(0)
            if what == "pass":
                day, in_pass = e.pop(0), True
                memory = dict(log.get(day, {}))
            elif what == "edit":
                editing, typed = e.pop(0), ""
            elif what == "type":
                typed += e.pop(0)
            elif what == "commit":
                if typed:
                    memory[editing] = typed
                editing = None
            elif what == "writeback":
                log[day], in_pass = dict(memory), False
    if in_pass:  # a quit in a pass keeps what was typed and writes the record back
        if editing is not None and typed:
            memory[editing] = typed
        log[day] = dict(memory)
    return {d: slots for d, slots in log.items() if slots}


def days_in(month):
    log = {}
    for d in range(DAYS):
        record = month[d * RECORD:(d + 1) * RECORD]
        slots = {}
        for s in range(10):
            entry = record[s * 131:(s + 1) * 131]
            if entry[0]:
                slots[s + 1] = entry[1:1 + entry[0]].decode("latin-1")
        if slots:
            log[d + 1] = slots
    return log


prefix = "".join(keys for keys, _ in SESSION[:1]) + "<wait 3000><Left><Left><Enter>"


def quit_run(point, quit_signal=signal.SIGTERM):
    name = "quit-%s-%d" % (quit_signal.name, point)
    work = os.path.join(WORK, name)
    os.makedirs(os.path.join(work, "shots"))
    keys = prefix + "".join(("<shot q%d>" % i) + key for i, (key, _) in enumerate(items)) + "<Esc><Esc>"
    with open(os.path.join(work, "keys.txt"), "w") as f:
        f.write(keys)
    pipe = os.path.join(work, "shots", "q%d.png" % point)
    os.mkfifo(pipe)
    proc = subprocess.Popen([BIN], cwd=work, env=program_env(work), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The signal goes while the program waits in opening the pipe, so that it cannot
    # run on past the chosen key before the signal is there.
    deadline = time.monotonic() + 20
    await_pipe(proc, deadline)
    proc.send_signal(quit_signal)
    sent = time.monotonic()
    reader = drain_pipe(proc, pipe, deadline)
    try:
        _, err = proc.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    took = time.monotonic() - sent
    os.close(reader)
    month_path = os.path.join(work, MONTH)
    month = open(month_path, "rb").read() if os.path.exists(month_path) else b""
    return proc.returncode, err.decode(errors="replace"), took, month


for quit_signal, seed in ((signal.SIGTERM, 20260105), (signal.SIGHUP, 20260106)):
    rng = random.Random(seed)
    points = sorted(rng.sample(range(len(items)), 20))
    for point, (rc, err, took, month) in zip(points, pool.map(lambda p: quit_run(p, quit_signal), points)):
        label = "%s before item %d (%s)" % (quit_signal.name, point, items[point][0])
        if rc != 0 or took > 1.0:
            fail("%s: exit %d after %.2f s: %s" % (label, rc, took, err.strip()))
        if len(month) != DAYS * RECORD:
            fail("%s: %s has %d bytes" % (label, MONTH, len(month)))
            continue
        want, got = model(point), days_in(month)
        if got != want:
            fail("%s: the month holds %s, expected %s" % (label, got, want))
    print("round 2: %d quits by %s at items %s" % (len(points), quit_signal.name, points))

# ---------------------------------------------------------------------------------
# Round 3: links and the user's own files at the names the program writes.

LETTER = "Dear reader, this is not a month.\n"
# Create the month, one pass over day 5, leave.
PASS_KEYS = SESSION[0][0] + SESSION[1][0] + "<Ctrl+C>0<Enter><Esc><Esc>"
# Create the month, print day 2 from the browser (which ignores a printer failure), leave.
PRINT_KEYS = SESSION[0][0] + "<wait 3000><Left>" + enter("e2") + "<Ctrl+P><wait 8000><Esc><Enter><Esc><Esc>"
# A printer that cannot print shows the not-ready box at Ctrl-P; Esc cancels the printout.
REFUSED_PRINT_KEYS = PRINT_KEYS.replace("<Ctrl+P>", "<Ctrl+P><Esc>")
NOT_READY_LINK = "logbook: the printer is not ready: cannot open printer.prn: Too many levels of symbolic links\n"


def outside(work, name):
    """A path beside the run's folder, where a link may lead out of it."""
    return work + "-" + name


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def link_cases():
    def letter_at(name):
        def setup(work):
            write(outside(work, "letter.txt"), LETTER.encode())
            os.symlink(outside(work, "letter.txt"), os.path.join(work, name))
        return setup

    def month_then(setup_rest):
        def setup(work):
            write(os.path.join(work, MONTH), states["pass1"])
            setup_rest(work)
        return setup

    def link_to_month(work):
        os.symlink(MONTH, os.path.join(work, "DUMMY.FIL"))

    def users_temporary(work):
        write(os.path.join(work, "jan2026.$$$"), b"the user's own")

    def dangling(work):
        os.symlink(outside(work, "nothing-here"), os.path.join(work, "DUMMY.FIL"))

    def month_elsewhere(work):
        os.makedirs(outside(work, "store"))
        write(os.path.join(outside(work, "store"), MONTH), states["created"])
        os.symlink(os.path.join(outside(work, "store"), MONTH), os.path.join(work, MONTH))

    return [
        # label, setup, keys, extra settings, {path: what it must hold afterwards}
        ("DUMMY.FIL is a link to the month", month_then(link_to_month), PASS_KEYS, {},
         {MONTH: states["pass1"], "DUMMY.FIL": b""}),
        ("DUMMY.FIL is a link to a letter outside", letter_at("DUMMY.FIL"), PASS_KEYS, {},
         {"letter.txt": LETTER.encode(), MONTH: states["pass1"], "DUMMY.FIL": b""}),
        ("DUMMY.FIL is a link that leads nowhere", dangling, PASS_KEYS, {},
         {"nothing-here": None, MONTH: states["pass1"], "DUMMY.FIL": b""}),
        ("JAN2026.$$$ is a link to a letter outside", letter_at("JAN2026.$$$"), PASS_KEYS, {},
         {"letter.txt": LETTER.encode(), MONTH: states["pass1"], "JAN2026.$$$": "link"}),
        ("jan2026.$$$ is a file of the user's", users_temporary, PASS_KEYS, {},
         {"jan2026.$$$": b"the user's own", MONTH: states["pass1"]}),
        ("the month is a link to a month elsewhere", month_elsewhere, PASS_KEYS, {},
         {MONTH: "link", "store/" + MONTH: states["pass1"]}),
        ("the file: printer is a link to a letter outside", letter_at("printer.prn"), REFUSED_PRINT_KEYS,
         {"LOGBOOK_PRINTER": "file:printer.prn"},
         {"letter.txt": LETTER.encode(), "printer.prn": "link", MONTH: states["created"]}),
        ("the file: printer is a plain file", None, PRINT_KEYS,
         {"LOGBOOK_PRINTER": "file:printer.prn"}, {"printer.prn": "printed", MONTH: states["created"]}),
    ]


def link_problems(label, r, expected):
    problems = []
    told = NOT_READY_LINK if label.startswith("the file: printer is a link") else ""
    if r.rc != 0 or r.err != told:
        problems.append("exit %d: %s" % (r.rc, r.err.strip()))
    for name, want in expected.items():
        # The letter, a link's missing target and the store of months lie outside.
        first, _, rest = name.partition("/")
        if first in ("letter.txt", "nothing-here", "store"):
            path = os.path.join(outside(r.work, first), rest) if rest else outside(r.work, first)
        else:
            path = os.path.join(r.work, name)
        if want is None:
            if os.path.lexists(path):
                problems.append("%s was made" % name)
        elif want == "link":
            if not os.path.islink(path):
                problems.append("%s is no longer a link" % name)
        elif os.path.islink(path) or not os.path.isfile(path):
            problems.append("%s is not a plain file" % name)
        elif want == "printed":
            if not open(path, "rb").read().endswith(b"\x1bj.\x1bJF"):
                problems.append("%s does not hold the printout" % name)
        elif open(path, "rb").read() != want:
            problems.append("%s holds %d bytes that are not the ones expected" % (name, os.path.getsize(path)))
    stray = sorted(e for e in os.listdir(r.work)
                   if e not in ("keys.txt", "shots", "PRINTOUT") and e not in expected and e != "DUMMY.FIL")
    if stray:
        problems.append("left %s" % stray)
    for problem in problems:
        fail("%s: %s" % (label, problem))


cases = link_cases()
for (label, _, _, _, expected), r in zip(cases, pool.map(
        lambda c: run("link-%d" % cases.index(c), c[2], setup=c[1], env_extra=c[3]), cases)):
    link_problems(label, r, expected)
print("round 3: %d cases of links and the user's files" % len(cases))

# ---------------------------------------------------------------------------------
# Round 4: one writer of the month at a time.


def second_writer_refused(work):
    """True when util-linux flock, as a second writer, finds the month held."""
    probe = subprocess.run(["flock", "--nonblock", "--conflict-exit-code", "9", os.path.join(work, MONTH), "true"])
    return probe.returncode == 9


def paused_run(name, keys, setup, pauses):
    """Runs KEYS, holding the program at each shot named in PAUSES (a named pipe) while
    the check given for it looks; returns the exit code and stderr."""
    work = os.path.join(WORK, name)
    os.makedirs(os.path.join(work, "shots"))
    with open(os.path.join(work, "keys.txt"), "w") as f:
        f.write(keys)
    setup(work)
    for shot in pauses:
        os.mkfifo(os.path.join(work, "shots", shot + ".png"))
    proc = subprocess.Popen([BIN], cwd=work, env=program_env(work), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 30
    for shot, check in pauses.items():
        await_pipe(proc, deadline)
        check(work)
        os.close(drain_pipe(proc, os.path.join(work, "shots", shot + ".png"), deadline))
    try:
        _, err = proc.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    return proc.returncode, err.decode(errors="replace")


def expect_lock(label, held):
    def check(work):
        if second_writer_refused(work) != held:
            fail("a second writer %s %s" % ("got the month" if held else "was refused", label))
    return check


def empty_month(work):
    write(os.path.join(work, MONTH), states["created"])


to_day_entry = SESSION[0][0] + "<wait 3000><Left><Left>" + enter("e1")
lock_keys = (to_day_entry + "5<Enter><shot form>1<Space>`Locked<Enter><shot slot2>" + "<Enter>" * 9 +
             "<shot passed><Enter><Space>`Again<Enter>" + "<Enter>" * 9 + "<Ctrl+C><shot prompt>0<Enter><Esc><Esc>")
rc, err = paused_run("lock-pass", lock_keys, empty_month, {
    "form": expect_lock("on the day's form", True),
    "slot2": expect_lock("during a pass", True),
    "passed": expect_lock("between two passes", True),
    "prompt": expect_lock("back at the day prompt", False),
})
month = open(os.path.join(WORK, "lock-pass", MONTH), "rb").read()
if rc != 0 or err or days_in(month) != {5: {1: "Again"}}:
    fail("the passes under the lock: exit %d, the month holds %s: %s" % (rc, days_in(month), err.strip()))


def held_by_another(work):
    empty_month(work)
    fd = os.open(os.path.join(work, MONTH), os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)  # kept until this driver ends
    held_by_another.fds.append(fd)


held_by_another.fds = []
refused_keys = to_day_entry + "<shot before>5<Enter><shot after>1<Space>`Mine<Enter><Enter>0<Enter><Esc><Esc>"
for held in (True, False):
    r = run("lock-busy-%s" % held, refused_keys, setup=held_by_another if held else empty_month)
    before_after_same = r.shots.get("before") == r.shots.get("after")
    got = days_in(r.files.get(MONTH, b""))
    if held and (not before_after_same or got or r.rc != 0 or r.err):
        fail("with the month held elsewhere the day was not refused (exit %d, month %s): %s" % (r.rc, got, r.err.strip()))
    if not held and before_after_same:
        fail("with the month free the day's form did not open")
for fd in held_by_another.fds:
    os.close(fd)
print("round 4: the lock is held through the passes and refuses the day to a second writer")

# ---------------------------------------------------------------------------------
# Round 5: a write-back the disk refuses keeps the pass aside, where the kept line says.

PASS_ONE = SESSION[0][0] + SESSION[1][0]
assert PASS_ONE.endswith("<Enter>")
# Held before the tenth slot's Enter, which ends the pass and writes it back.
RESCUE_KEYS = PASS_ONE[:-len("<Enter>")] + "<shot act><Enter><Ctrl+C>0<Enter><Esc><Esc>"


def rescue_run(name, faults=None, act=None):
    """Runs the first pass in WORK/NAME/diary with its home in WORK/NAME/home; ACT(diary)
    runs while the program is held before the pass's last key."""
    work = os.path.join(WORK, name)
    diary, shots, home = (os.path.join(work, d) for d in ("diary", "shots", "home"))
    for d in (diary, shots, home):
        os.makedirs(d)
    with open(os.path.join(work, "keys.txt"), "w") as f:
        f.write(RESCUE_KEYS)
    env = program_env(work, {"LOGBOOK_KEYS": os.path.join(work, "keys.txt"), "LOGBOOK_SHOTS": shots, "HOME": home})
    if faults:
        env["LOGBOOK_FAULTS"] = faults
    if act:
        os.mkfifo(os.path.join(shots, "act.png"))
    proc = subprocess.Popen([BIN], cwd=diary, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if act:
        deadline = time.monotonic() + 30
        await_pipe(proc, deadline)
        act(diary)
        os.close(drain_pipe(proc, os.path.join(shots, "act.png"), deadline))
    try:
        _, err = proc.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    result = Result(proc.returncode, err.decode(errors="replace"), {}, {}, [], 0)
    result.work = work
    return result


def refused_open():
    """The open of the month that the write-back makes, as a fault rule: the first open
    whose failure ends the run with the pass kept."""
    for k in range(1, 9):
        rule = "open:%s=EACCES*1@%d" % (MONTH, k)
        r = rescue_run("rescue-probe-%d" % k, rule)
        if r.rc == 5 and KEPT.search(r.err):
            return rule
    fail("no refused open of the month ended a pass with it kept")
    return None


RESCUED = "JAN2026-day05-rescued.json"
rescue_cases = [
    # label, faults, action while held, exit code, folder the pass is kept in
    ("EIO once on the write-back", "write:%s=EIO*1" % MONTH, None, 29, "diary"),
    ("a full disk", "write:%s=ENOSPC*1" % MONTH, None, 101, "diary"),
    ("the month refused (EACCES)", refused_open(), None, 5, "diary"),
    ("the month deleted", None, lambda d: os.remove(os.path.join(d, MONTH)), 2, "diary"),
    ("the folder deleted", None, shutil.rmtree, 2, "home"),
    ("the folder full for the rescue too",
     "write:%s=ENOSPC*1,create:%s=ENOSPC*1" % (MONTH, RESCUED), None, 101, "home"),
    ("nowhere to keep it", "write:%s=EIO*1,create:%s=ENOSPC*2" % (MONTH, RESCUED), None, 29, None),
]
for i, (label, faults, act, code, where) in enumerate(rescue_cases):
    if where and not faults and not act:
        continue
    r = rescue_run("rescue-%d" % i, faults, act)
    report = re.match(r"Runtime error (\d+): .*\n", r.err)
    if r.rc != code or not report or int(report.group(1)) != code:
        fail("%s: exit %d, expected the report of %d: %s" % (label, r.rc, code, r.err.strip()))
        continue
    kept = KEPT.search(r.err)
    if where is None:
        if kept or "could not be kept anywhere" not in (r.err.splitlines() + ["", ""])[1]:
            fail("%s: stderr does not say that the pass is lost: %s" % (label, r.err.strip()))
        continue
    if not kept or os.path.dirname(kept.group(2)) != os.path.join(r.work, where) or r.err.count("\n") != 2:
        fail("%s: the pass is not said to be kept in %s: %s" % (label, where, r.err.strip()))
        continue
    # Into the month as the pass found it, in a folder of its own when the first is gone.
    into = os.path.join(r.work, "put-back")
    os.makedirs(into)
    write(os.path.join(into, MONTH), states["created"])
    proc = subprocess.run([TOOL, "import", kept.group(3), "--into", into, "--overwrite"], capture_output=True)
    with open(os.path.join(into, MONTH), "rb") as f:
        if proc.returncode != 0 or f.read() != states["pass1"]:
            fail("%s: the kept pass does not put the month back as the pass left it: %s" %
                 (label, proc.stderr.decode().strip()))
print("round 5: %d refused write-backs, each pass kept where it says" % len(rescue_cases))

# ---------------------------------------------------------------------------------
# Round 6: a printout on a disk too full for it is left whole or not at all, and told.

import resource


def full_disk_run(name, printer, setup):
    """PRINT_KEYS on a month already there, no file growing past 4 KiB (a write beyond
    fails, SIGXFSZ being ignored): the printout does not fit, the month's writes do."""
    work = os.path.join(WORK, name)
    os.makedirs(work)
    with open(os.path.join(work, "keys.txt"), "w") as f:
        f.write(re.sub(r"<shot [^>]*>", "", PRINT_KEYS))  # a screenshot would not fit either
    empty_month(work)
    setup(work)

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))

    env = program_env(work, {"LOGBOOK_PRINTER": printer})
    proc = subprocess.run([BIN], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          preexec_fn=limited, timeout=60)
    return proc.returncode, proc.stderr.decode(errors="replace"), work


OLD_PRINTOUTS = b"an earlier printout|"
for label, printer, setup, left in (
        ("dir:", "dir:PRINTOUT", lambda work: None, lambda work: os.listdir(os.path.join(work, "PRINTOUT"))),
        ("file:", "file:printer.prn", lambda work: write(os.path.join(work, "printer.prn"), OLD_PRINTOUTS),
         lambda work: open(os.path.join(work, "printer.prn"), "rb").read())):
    rc, err, work = full_disk_run("full-" + label[:-1], printer, setup)
    if rc != 0 or not re.fullmatch(r"logbook: the printout could not be saved: cannot write [^\n]*\n", err):
        fail("a printout to %s on a full disk: exit %d, stderr %s" % (label, rc, err.strip()))
    kept = left(work)
    if kept not in ([], OLD_PRINTOUTS):
        fail("a printout to %s on a full disk left %s" % (label, kept if isinstance(kept, list) else "%d bytes" % len(kept)))
    if open(os.path.join(work, MONTH), "rb").read() != states["created"]:
        fail("a printout to %s on a full disk changed the month" % label)
print("round 6: printouts on a full disk leave nothing cut short")

# ---------------------------------------------------------------------------------
# Round 7: the journal of a record, killed at every step, torn, and come from elsewhere.

JOURNAL = "JAN2026.JNL"
TO_DAY_4 = "x<Right><Right><Enter>R<Enter>jan2026<Enter><wait 3000><Left><Left><Enter>R<Enter>4<Enter>"
JOURNAL_KEYS = TO_DAY_4 + "1" + pass_keys({1: "`Fourth", 10: "`Night four"}) + "<Ctrl+C>0<Enter><Esc><Esc>"
SETTLE_KEYS = TO_DAY_4 + "<Enter>0<Enter><Esc><Esc>"  # day 4's form and out: a writer that writes nothing
OLD = states["pass3"]
DAY4 = slice(3 * RECORD, 4 * RECORD)  # 3930-5240: cut by the sectors at 4096, 4608 and 5120


def month_at(state):
    return lambda work: write(os.path.join(work, MONTH), state)


def reader_view(work):
    """The month as export reads it (a reader: it takes a pending journal in, writes nothing)."""
    proc = subprocess.run([TOOL, "export", MONTH, "--format", "json"], cwd=work, capture_output=True, timeout=60)
    return proc.stdout if proc.returncode == 0 else None


def view_of(state):
    work = tempfile.mkdtemp(dir=WORK)
    write(os.path.join(work, MONTH), state)
    return reader_view(work)


def settle(label, work, by_tool=False):
    """A writer opens the month (the log book's day form, or an import of nothing); the
    month's bytes afterwards. No journal may be left."""
    if by_tool:
        write(os.path.join(work, "nothing.json"), b'{"file":"JAN2026.DTA","day":20,"entries":[]}')
        proc = subprocess.run([TOOL, "import", "nothing.json"], cwd=work, capture_output=True, timeout=60)
        os.remove(os.path.join(work, "nothing.json"))
    else:
        with open(os.path.join(work, "keys.txt"), "w") as f:
            f.write(SETTLE_KEYS)
        proc = subprocess.run([BIN], cwd=work, env=program_env(work), capture_output=True, timeout=60)
    if proc.returncode != 0:
        fail("%s: the settling writer ended with %d: %s" % (label, proc.returncode, proc.stderr.decode().strip()))
    if os.path.exists(os.path.join(work, JOURNAL)):
        fail("%s: the writer left the journal" % label)
    return open(os.path.join(work, MONTH), "rb").read()


r = run("journal-clean", JOURNAL_KEYS, setup=month_at(OLD))
NEW = r.files.get(MONTH)
if r.rc != 0 or r.err or NEW is None or NEW[DAY4] == OLD[DAY4] or NEW[:DAY4.start] != OLD[:DAY4.start] or sorted(
        r.files) != ["DUMMY.FIL", MONTH]:
    fail("the journal's session: exit %d, files %s: %s" % (r.rc, sorted(r.files), r.err.strip()))
VIEWS = {"old": view_of(OLD), "new": view_of(NEW)}

# Faults on the journal's own files change nothing the user sees: the record is written
# without it, as it always could be.
journal_fault_runs = []
for op in ("create", "write", "flush", "close", "erase"):
    for errno in ERRNOS:
        for k in (1, 2):
            journal_fault_runs.append("%s:%s=%s*1@%d" % (op, JOURNAL, errno, k))
for rule, r in zip(journal_fault_runs, pool.map(
        lambda rule: run("jf-" + rule.replace(":", "-").replace("*", "-").replace("@", "-"), JOURNAL_KEYS,
                         rule, month_at(OLD)), journal_fault_runs)):
    # A journal the disk would not let go of is one the month already matches.
    left = [MONTH, JOURNAL] if rule.startswith("erase:") and JOURNAL in r.files else [MONTH]
    if r.rc != 0 or r.err or r.files.get(MONTH) != NEW or sorted(r.files) != sorted(["DUMMY.FIL"] + left):
        fail("%s: exit %d, files %s, month %s: %s" % (rule, r.rc, sorted(r.files),
                                                       "new" if r.files.get(MONTH) == NEW else "not new", r.err.strip()))
    elif JOURNAL in left and (reader_view(r.work) != VIEWS["new"] or settle(rule, r.work) != NEW):
        fail("%s: the journal left behind is not one the month already holds" % rule)
print("round 7: %d faults on the journal's files, each run as without them" % len(journal_fault_runs))

# A kill before every file call of the session that can change the disk (strace stops
# it on entry, so that the call is never made); a kill before a read or a seek leaves
# the disk as one before the next of these.
KILL_CALLS = ["openat", "write", "fsync", "close", "unlink", "ftruncate"]
if shutil.which("strace") and subprocess.run(["strace", "-o", "/dev/null", "true"]).returncode == 0:
    def kill_run(call, k):
        name = "kill-%s-%d" % (call, k)
        work = os.path.join(WORK, name)
        os.makedirs(work)
        write(os.path.join(work, "keys.txt"), JOURNAL_KEYS.encode())
        write(os.path.join(work, MONTH), OLD)
        # LeakSanitizer cannot watch a program that strace traces.
        env = program_env(work, {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"})
        proc = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                               "-e", "inject=%s:signal=SIGKILL:when=%d" % (call, k), BIN],
                              cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=120)
        return proc.returncode, work

    kills, pending, replayed = 0, 0, 0
    for call in KILL_CALLS:
        k = 0
        while True:
            points = list(range(k + 1, k + 17))
            done = False
            for point, (rc, work) in zip(points, pool.map(lambda p: kill_run(call, p), points)):
                label = "killed before %s #%d" % (call, point)
                if rc != -signal.SIGKILL:
                    done = True  # the session went by without reaching this call
                    if rc not in (0, 3):
                        fail("%s: not killed, the session ended with %d" % (label, rc))
                    shutil.rmtree(work)
                    continue
                kills += 1
                left = sorted(e for e in os.listdir(work) if e not in ("keys.txt", "DUMMY.FIL", MONTH, JOURNAL))
                if left:
                    fail("%s: left %s" % (label, left))
                month = open(os.path.join(work, MONTH), "rb").read()
                if month not in (OLD, NEW):
                    fail("%s: the month is neither the old nor the new one" % label)
                view = reader_view(work)
                if view not in VIEWS.values():
                    fail("%s: a reader sees neither the old nor the new month" % label)
                if os.path.exists(os.path.join(work, JOURNAL)):
                    pending += 1
                settled = settle(label, work, by_tool=point % 2 == 0)
                if settled not in (OLD, NEW) or view_of(settled) != view:
                    fail("%s: settled, the month is not what a reader saw before" % label)
                replayed += month == OLD and settled == NEW
                shutil.rmtree(work)
            if done:
                break
            k += 16
    print("round 7: %d kills at every file call; %d left a journal, %d writes completed from one" %
          (kills, pending, replayed))
    if not replayed:
        fail("no kill left a journal that the month did not hold yet")
else:
    print("round 7: SKIPPED the kills: strace cannot trace here")

# Torn writes, made here sector by sector: the month's record half old, half new.
# A write of the month that fails leaves the journal before the month was touched.
r = run("journal-left", JOURNAL_KEYS, "write:%s=EIO*1" % MONTH, month_at(OLD))
pending_journal = r.files.get(JOURNAL)
if r.rc != 29 or r.files.get(MONTH) != OLD or pending_journal is None:
    fail("a failed write of the month did not leave its journal (exit %d, %s)" % (r.rc, sorted(r.files)))
else:
    cuts = [DAY4.start, 4096, 4608, 5120, DAY4.stop]
    torn_cases = []
    for mask in range(16):
        month = bytearray(OLD)
        for i in range(4):
            if mask & (1 << i):
                month[cuts[i]:cuts[i + 1]] = NEW[cuts[i]:cuts[i + 1]]
        torn_cases.append(("record torn, sectors %s new" % [i for i in range(4) if mask & (1 << i)], bytes(month),
                           pending_journal, VIEWS["new"], NEW))
    for cut in list(range(512, len(pending_journal), 512)) + [len(pending_journal) - 1]:
        torn_cases.append(("journal torn at byte %d" % cut, OLD, pending_journal[:cut], VIEWS["old"], OLD))
    stale = bytearray(pending_journal)
    stale[512:1024] = b"\xff" * 512
    torn_cases.append(("journal with a sector never written", OLD, bytes(stale), VIEWS["old"], OLD))
    for i, (label, month, journal, view, after) in enumerate(torn_cases):
        work = os.path.join(WORK, "torn-%d" % i)
        os.makedirs(work)
        write(os.path.join(work, MONTH), month)
        write(os.path.join(work, JOURNAL), journal)
        if reader_view(work) != view:
            fail("%s: a reader does not see the %s month" % (label, "new" if after == NEW else "old"))
        if open(os.path.join(work, MONTH), "rb").read() != month or not os.path.exists(os.path.join(work, JOURNAL)):
            fail("%s: a reader wrote" % label)
        checked = subprocess.run([TOOL, "check", MONTH], cwd=work, capture_output=True, text=True)
        if checked.returncode != 1 or "a journal, JAN2026.JNL, " not in checked.stdout:
            fail("%s: check does not report the journal: %s" % (label, checked.stdout.strip()))
        if settle(label, work, by_tool=i % 2 == 1) != after:
            fail("%s: settled, the month is not the %s one" % (label, "new" if after == NEW else "old"))
    print("round 7: %d torn records and journals" % len(torn_cases))

    # The log book's own readers, the browser and its calendar, show the day as the
    # journal has it, and write nothing.
    BROWSE_KEYS = ("x<Right><Right><Enter>R<Enter>jan2026<Enter><wait 3000><Left><Enter>R<Enter>"
                   "<PgDn><PgDn><PgDn><shot day4><F3><shot calendar><Esc><Esc><Enter><Esc><Esc>")

    def browsed(name, month, journal=None):
        def setup(work):
            write(os.path.join(work, MONTH), month)
            if journal:
                write(os.path.join(work, JOURNAL), journal)
        r = run(name, BROWSE_KEYS, setup=setup)
        if r.rc != 0 or r.files.get(MONTH) != month or r.files.get(JOURNAL) != journal:
            fail("%s: the browser ended with %d or wrote: %s" % (name, r.rc, r.err.strip()))
        return r.shots

    if browsed("browse-pending", OLD, pending_journal) != browsed("browse-new", NEW):
        fail("the browser or its calendar does not show the day a pending journal holds")

    # The journal reaches another machine by a folder sync, where day 4 holds that
    # machine's own entries: it is never applied there, and its entries are kept aside.
    theirs = bytearray(OLD)
    text = b"Written on the other machine"
    theirs[DAY4.start:DAY4.start + 1 + len(text)] = bytes([len(text)]) + text
    theirs = bytes(theirs)
    for by_tool in (False, True):
        label = "a journal from elsewhere (settled by %s)" % ("import" if by_tool else "the log book")
        work = os.path.join(WORK, "sync-%s" % by_tool)
        os.makedirs(work)
        write(os.path.join(work, MONTH), theirs)
        write(os.path.join(work, JOURNAL), pending_journal)
        if reader_view(work) != view_of(theirs) or (not by_tool and browsed(
                "browse-theirs", theirs, pending_journal) != browsed("browse-theirs-alone", theirs)):
            fail("%s: a reader took the journal in" % label)
        checked = subprocess.run([TOOL, "check", MONTH], cwd=work, capture_output=True, text=True)
        if "does not fit the day" not in checked.stdout:
            fail("%s: check does not say the journal does not fit: %s" % (label, checked.stdout.strip()))
        if settle(label, work, by_tool) != theirs:
            fail("%s: the machine's own day was overwritten" % label)
        kept = os.path.join(work, "JAN2026-day04-journal.json")
        if not os.path.isfile(kept):
            fail("%s: the journal's entries were not kept aside (%s)" % (label, sorted(os.listdir(work))))
            continue
        into = os.path.join(work, "elsewhere")
        os.makedirs(into)
        write(os.path.join(into, MONTH), OLD)
        proc = subprocess.run([TOOL, "import", kept, "--into", into, "--overwrite"], capture_output=True)
        if proc.returncode != 0 or open(os.path.join(into, MONTH), "rb").read() != NEW:
            fail("%s: the kept entries do not give the day the journal held: %s" % (label, proc.stderr.decode()))
    print("round 7: a journal from elsewhere leaves the day alone and keeps its entries")

# ---------------------------------------------------------------------------------
# Round 8: power cuts on a real file system. The session runs in a loop-mounted image and
# is killed before a call of the write-back; the image is copied at once, before the
# kernel writes back what was not flushed, and the copy is mounted as a disk after a
# power cut would be.


def power_cut_runs(fs):
    base = os.path.join(WORK, "power-" + fs)
    os.makedirs(base)
    template, image, mnt = (os.path.join(base, n) for n in ("template.img", "image.img", "mnt"))
    os.makedirs(mnt)
    with open(template, "wb") as f:
        f.truncate(160 << 20)
    mkfs = ["mkfs.ext4", "-q", "-F"] if fs == "ext4" else ["mkfs.btrfs", "-q", "-f"]
    subprocess.run(mkfs + [template], check=True, capture_output=True)
    keys = os.path.join(base, "keys.txt")
    write(keys, JOURNAL_KEYS.encode())
    env = program_env(base, {"LOGBOOK_KEYS": keys, "LOGBOOK_SHOTS": base,
                             "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"})
    cuts, journalled, replayed = 0, 0, 0

    def mount(path):
        subprocess.run(["mount", "-o", "loop", path, mnt], check=True, capture_output=True)

    for call in ("write", "fsync", "unlink"):
        for k in range(1, 200):
            shutil.copyfile(template, image)
            mount(image)
            write(os.path.join(mnt, MONTH), OLD)
            os.sync()
            proc = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                                   "-e", "inject=%s:signal=SIGKILL:when=%d" % (call, k), BIN],
                                  cwd=mnt, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            cut = image + ".cut"
            subprocess.run(["cp", "--sparse=always", image, cut], check=True)
            subprocess.run(["umount", mnt], check=True)
            if proc.returncode != -signal.SIGKILL:
                os.remove(cut)
                if proc.returncode not in (0, 3):
                    fail("%s: power cut before %s #%d: not killed, the session ended with %d" %
                         (fs, call, k, proc.returncode))
                break
            label = "%s: power cut before %s #%d" % (fs, call, k)
            mount(cut)
            try:
                work = os.path.join(base, "check")
                shutil.rmtree(work, ignore_errors=True)
                os.makedirs(work)
                for name in (MONTH, JOURNAL):
                    if os.path.exists(os.path.join(mnt, name)):
                        shutil.copyfile(os.path.join(mnt, name), os.path.join(work, name))
            finally:
                subprocess.run(["umount", mnt], check=True)
                os.remove(cut)
            cuts += 1
            if not os.path.exists(os.path.join(work, MONTH)):
                continue  # the month's own name was never on the disk: killed before it was made
            journalled += os.path.exists(os.path.join(work, JOURNAL))
            month = open(os.path.join(work, MONTH), "rb").read()
            view = reader_view(work)
            if view not in VIEWS.values():
                fail("%s: a reader sees neither the old nor the new month" % label)
            settled = settle(label, work)
            if settled not in (OLD, NEW) or view_of(settled) != view or len(month) != DAYS * RECORD:
                fail("%s: settled, the month is neither the old nor the new one a reader saw" % label)
            replayed += month != NEW and settled == NEW
    return cuts, journalled, replayed


loop_ok = os.geteuid() == 0 and os.path.exists("/dev/loop-control") and shutil.which("strace")
for fs in ("ext4", "btrfs"):
    if not loop_ok or not shutil.which("mkfs." + fs):
        print("round 8: SKIPPED power cuts on %s (needs root, loop devices, strace and mkfs.%s)" % (fs, fs))
        continue
    try:
        cuts, journalled, replayed = power_cut_runs(fs)
        print("round 8: %d power cuts on %s: %d with a journal on the disk, %d records completed from it" %
              (cuts, fs, journalled, replayed))
    except (subprocess.CalledProcessError, OSError) as error:
        print("round 8: SKIPPED power cuts on %s: %s" % (fs, error))

pool.shutdown()
shutil.rmtree(WORK, ignore_errors=True)
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("every fault and every quit kept what was typed")
