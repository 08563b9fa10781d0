#!/usr/bin/env python3
"""qm-script's peak memory over a long acquisition against a short one.

Runs qm-script twice against recorder-sim with 60 channels (measuring and
computation channels), unpaced (--baud 0, so hours of virtual time pass in
minutes), each time in a fresh scratch directory: the script sets the
virtual clock, enters the acquisition (the readings table shown, a reading
every 2 s), starts recording into data files of 60 readings each, lets
SHORT and then LONG seconds of virtual time pass, stops recording and
leaves.  While qm-script then waits for its last line (Exit), the runner
reads its peak resident set (VmHWM in /proc; the ended process's ru_maxrss
would count the runner's own memory, forked before qm-script started).
For each run it prints that peak, the readings taken (the measurement
requests in recorder-sim's log), the transcript lines written and the real
time; then the long run's peak over the short run's (goal: within 1.5, the
memory stays flat however long the run).

Usage: bench/script_memory_run.py [--bin build/default/bin]
                                  [--short 60] [--long 36000]

The long run's real time is mostly the virtual clock's polls (1 ms of real
time per tick of 1/18.2 s): about 11 minutes for 10 hours.  Pin it to cores
to keep other work off it, e.g.

  taskset -c 4,5 bench/script_memory_run.py
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

GOAL_RATIO = 1.5


# Everything up to leaving the acquisition; Exit ("event 7") follows once the
# peak is read.
def script(seconds):
    return "\n".join([
        "clock 12-21-1993 10:35:00",
        "event 3",        # main panel: data acquisition (the readings table)
        "event 121",      # its set-up
        "set 1 60",       # 60 readings a file
        "event 1",
        "event 0",        # start recording
        "choose 12211035.PRN",
        "wait %g" % seconds,
        "event 121",
        "event 0",        # stop recording
        "event 1",
        "event 122",      # leave the acquisition
        ""])

LEFT = "> event 20.122\n"  # the transcript's echo of leaving it


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    sys.exit("no VmHWM for qm-script")


def transcript_ends_after(path, text, qm):
    """Waits until the transcript holds text and qm-script has shown what
    follows it (the main panel again) and now waits for the next line."""
    while qm.poll() is None:
        with open(path, "rb") as out:
            tail = out.read().decode(errors="replace")
        if text in tail and tail.endswith("show 0\n"):
            time.sleep(0.2)
            return
        time.sleep(0.1)
    sys.exit("qm-script ended before leaving the acquisition")


def run(bindir, seconds):
    work = tempfile.mkdtemp(prefix="qm-bench-script-memory-")
    sim = subprocess.Popen([os.path.join(bindir, "recorder-sim"), "--computation", "--baud", "0",
                            "--log", "sim.log"], cwd=work, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.islink(os.path.join(work, "COM2")):
                break
            time.sleep(0.05)
        else:
            sys.exit("recorder-sim made no COM2")
        with open(os.path.join(work, "out.txt"), "wb") as out, open(os.path.join(work, "err.txt"), "wb") as err:
            start = time.monotonic()
            qm = subprocess.Popen([os.path.join(bindir, "qm-script")], cwd=work, stdin=subprocess.PIPE,
                                  stdout=out, stderr=err)
            qm.stdin.write(script(seconds).encode())
            qm.stdin.flush()
            transcript_ends_after(os.path.join(work, "out.txt"), LEFT, qm)
            elapsed = time.monotonic() - start
            peak = peak_kb(qm.pid)
            qm.stdin.write(b"event 7\n")
            qm.stdin.close()
            qm.wait()
        if qm.returncode != 0:
            with open(os.path.join(work, "err.txt")) as err:
                sys.exit("qm-script ended with %d: %s" % (qm.returncode, err.read().strip()))
        with open(os.path.join(work, "sim.log")) as log:
            readings = sum(1 for line in log if line.startswith("FM0,"))
        with open(os.path.join(work, "out.txt"), "rb") as out:
            lines = sum(1 for _ in out)
        return peak, readings, lines, elapsed
    finally:
        sim.terminate()
        sim.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default="build/default/bin")
    ap.add_argument("--short", type=float, default=60, help="virtual seconds of the short run")
    ap.add_argument("--long", type=float, default=36000, help="virtual seconds of the long run")
    a = ap.parse_args()
    bindir = os.path.abspath(a.bin)
    peaks = []
    for seconds in (a.short, a.long):
        peak, readings, lines, elapsed = run(bindir, seconds)
        peaks.append(peak)
        print("%8.0f s virtual: peak %6d kB, %6d readings, %8d transcript lines, %6.1f s real"
              % (seconds, peak, readings, lines, elapsed))
        sys.stdout.flush()
    print("peak of the long run / peak of the short run: %.2f (goal <= %.1f)" % (peaks[1] / peaks[0], GOAL_RATIO))


if __name__ == "__main__":
    main()
