#!/usr/bin/env python3
"""qm acquiring live, measured from outside as an operator's machine sees it.

Starts recorder-sim with 60 channels (measuring and computation channels) at
9600 baud in a scratch directory and qm on an 80 x ROWS terminal in tmux,
enters the acquisition, shows the chart and then measures:

  cpu      the CPU time qm uses (user + system, /proc/PID/stat) over SECONDS
           of acquiring with the chart shown, as a share of one core;
  rss      qm's peak resident set (VmHWM) at the end;
  key      the delay from a key sent to qm until the screen shows it, for
           TRIALS keys typed into the graph set-up popup (a live popup:
           readings go on under it).  At 9600 baud a 60-channel reply takes
           2.28 s of every 2-s period, so nearly every key falls while a
           reply arrives; the figures say how many keys met a reply on the
           line (recorder-sim's log shows when each request went out).

Usage: bench/acquire_run.py [--bin build/default/bin] [--seconds 60]
                            [--trials 40] [--rows 24]
Nothing is pass or fail; the figures are printed with the goals beside them.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

GOAL_CPU = 1.0      # percent of one core
GOAL_RSS = 8192     # kB
GOAL_KEY = 100.0    # ms
REPLY_SECONDS = (36 * 60 + 28) * 10 / 9600.0


def tmux(*args):
    return subprocess.run(["tmux", *args], check=True, capture_output=True, text=True).stdout


def screen(session):
    return tmux("capture-pane", "-p", "-t", session)


def wait_for(session, text, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if text in screen(session):
            return True
        time.sleep(0.05)
    sys.exit("qm did not show %r; the screen was:\n%s" % (text, screen(session)))


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def peak_rss(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def field_row(session):
    for line in screen(session).splitlines():
        if "Trace 1" in line:
            return line[line.index("Trace 1"):line.index("Trace 1") + 14]
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default="build/default/bin")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--trials", type=int, default=40)
    ap.add_argument("--rows", type=int, default=24)
    a = ap.parse_args()
    bindir = os.path.abspath(a.bin)
    work = tempfile.mkdtemp(prefix="qm-bench-acquire-")
    session = "qm-bench-%d" % os.getpid()
    sim = subprocess.Popen([os.path.join(bindir, "recorder-sim"), "--computation", "--log", "sim.log"],
                           cwd=work, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.islink(os.path.join(work, "COM2")):
                break
            time.sleep(0.05)
        tmux("new-session", "-d", "-s", session, "-x", "80", "-y", str(a.rows),
             "cd %s && exec %s" % (work, os.path.join(bindir, "qm")))
        wait_for(session, "Data acquisition")
        pid = int(tmux("list-panes", "-t", session, "-F", "#{pane_pid}").split()[0])
        # About, Communication, Memory, then Data acquisition.
        tmux("send-keys", "-t", session, "Down", "Down", "Down", "Enter")
        wait_for(session, "Readings")
        wait_for(session, "Skip", timeout=120)  # the download is done and a reading shown
        tmux("send-keys", "-t", session, "c")  # a button's marked letter presses it
        wait_for(session, "Scaling channel")
        time.sleep(3)

        start_ticks, start = cpu_ticks(pid), time.monotonic()
        time.sleep(a.seconds)
        used = (cpu_ticks(pid) - start_ticks) / os.sysconf("SC_CLK_TCK")
        elapsed = time.monotonic() - start
        cpu = 100.0 * used / elapsed

        tmux("send-keys", "-t", session, "g")
        wait_for(session, "Channel of each trace")
        delays, during = [], 0
        log = os.path.join(work, "sim.log")
        for trial in range(a.trials):
            time.sleep(random.uniform(0.05, 0.6))
            before = field_row(session)
            key = "5" if trial % 2 == 0 else "BSpace"
            sent = time.monotonic()
            sent_wall = time.time()
            tmux("send-keys", "-t", session, key)
            while field_row(session) == before:
                if time.monotonic() - sent > 5:
                    sys.exit("the screen did not change after a key")
            delays.append(1000 * (time.monotonic() - sent))
            # A reply was on the line when the last request went out less
            # than a reply's wire time before the key.
            if sent_wall - os.path.getmtime(log) < REPLY_SECONDS:
                during += 1
        rss = peak_rss(pid)
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
        sim.terminate()
        sim.wait()
        shutil.rmtree(work, ignore_errors=True)

    delays.sort()
    print("cpu  %.2f %% of a core over %.0f s acquiring 60 channels at 2 s, chart shown (goal <= %.0f %%)"
          % (cpu, elapsed, GOAL_CPU))
    print("rss  %d kB peak (goal <= %d kB)" % (rss, GOAL_RSS))
    print("key  longest %.1f ms, median %.1f ms over %d keys, %d of them while a reply was on the line"
          " (goal <= %.0f ms)" % (delays[-1], delays[len(delays) // 2], len(delays), during, GOAL_KEY))


if __name__ == "__main__":
    main()
