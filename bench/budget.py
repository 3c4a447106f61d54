#!/usr/bin/env python3
"""Veyra's own cost against the floor and a peer, at the high refresh speed.

Run through `bench/run.sh budget`, which starts a private Wine session (prefix
copy, display, wineserver) and removes it with everything in it afterwards.
For each N of idle helper processes every subject runs alone for the same time:

  idle          minimal_window.exe: the wineserver's idle rate
  floor (a)     floor_ntquery.exe: one SystemProcessInformation call per tick
  floor (b)     floor_snapshot.exe: a toolhelp snapshot plus the per-row reads
                of the rows a screen shows
  peer          Wine's taskmgr.exe at High speed on Processes / Performance,
                driven with xdotool keys and clicks like a user
  Veyra         compact mode; the Processes, Performance and Details tabs;
                minimised with "hide when minimised" on (and so once more
                without the process history, VEYRA_NO_HISTORY); the Performance tab
                again at a one-second refresh, the peer's High speed

Processor time comes from /proc of the Unix processes: the subject's own
(utime + stime) and what the wineserver spends over its idle rate. A WM_NULL
goes to every subject's window every 50 ms (bench_probe watch), so that load is
the same for all and the idle rate includes it. With --rounds every subject is
measured that many times, one round after another, and its median round counts;
a line that compares two subjects judges the median of their ratios within each
round. A window in which the host took processor time from this machine is
measured again (--steal-limit, --steal-retries).
"""
import argparse
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
# A point of the 1280 x 1024 display that no subject's window covers.
POINTER_REST = ("1100", "600")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.prefix = os.environ["WINEPREFIX"]
        self.work = os.path.join(self.prefix, "drive_c", "veyra_budget")
        os.makedirs(self.work, exist_ok=True)
        self.probe = winpath(os.path.join(self.build, "bench", "bench_probe.exe"))
        self.helper = winpath(os.path.join(self.build, "tests", "helpers", "vhelper.exe"))
        self.wineserver = args.wineserver_pid or self.find_unix_pid("wineserver", exe_only=True)
        self.started = []  # Popen objects of wine launchers this run started
        self.log = open(os.path.join(self.work, "wine.log"), "w")
        self.shots = args.shots

    # ---- Unix side ------------------------------------------------------------------

    def our_process(self, pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                return ("WINEPREFIX=" + self.prefix).encode() in f.read().split(b"\0")
        except OSError:
            return False

    def find_unix_pid(self, needle, exe_only=False, timeout=60):
        """The Unix pid of the process of this prefix whose command line starts
        with a path ending in `needle` (case-insensitive)."""
        needle = needle.lower()
        deadline = time.time() + timeout
        while time.time() < deadline:
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace").lower()
                except OSError:
                    continue
                if exe_only:
                    argv0 = os.path.basename(argv0)
                    hit = argv0.startswith(needle)
                else:
                    hit = argv0.endswith(needle)
                if hit and self.our_process(entry):
                    return int(entry)
            time.sleep(0.1)
        raise RuntimeError(f"no process for {needle}")

    @staticmethod
    def cpu_seconds(pid):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK

    @staticmethod
    def sched_seconds(pid):
        # The wineserver is one thread: its schedstat counts nanoseconds.
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9

    @staticmethod
    def machine_seconds():
        """CPU seconds of the whole machine so far: (busy, stolen). Busy is
        user, nice, system, irq and softirq time of every processor; stolen is
        time the host gave to others while this machine wanted to run."""
        with open("/proc/stat") as f:
            fields = [int(x) for x in f.readline().split()[1:]]
        busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6]
        return busy / CLK_TCK, fields[7] / CLK_TCK

    @staticmethod
    def thread_seconds(pid):
        """Run time of each thread of the process, by thread id: (name, seconds)."""
        threads = {}
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    ns = int(f.read().split()[0])
                with open(f"/proc/{pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            threads[int(tid)] = (name, ns / 1e9)
        return threads

    @staticmethod
    def memory_kb(pid):
        rss = private = 0
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith(("Private_Clean:", "Private_Dirty:")):
                        private += int(line.split()[1])
        except OSError:
            pass
        return rss, private

    # ---- Wine side ------------------------------------------------------------------

    def wine(self, *argv, cwd=None, out=None, env=None):
        p = subprocess.Popen(["wine", *argv], cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=out or self.log, stderr=self.log,
                             env={**os.environ, **env} if env else None)
        self.started.append(p)
        return p

    def probe_run(self, *argv, timeout=120):
        path = os.path.join(self.work, "probe.out")
        with open(path, "w") as out:
            p = self.wine(self.probe, *argv, out=out)
            p.wait(timeout=timeout)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        return p.returncode, parse(text)

    def kill(self, unix_pid):
        try:
            os.kill(unix_pid, 15)
        except ProcessLookupError:
            return
        deadline = time.time() + 10
        while time.time() < deadline and os.path.exists(f"/proc/{unix_pid}"):
            try:
                with open(f"/proc/{unix_pid}/stat") as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                        break
            except OSError:
                break
            time.sleep(0.05)
        else:
            try:
                os.kill(unix_pid, 9)
            except ProcessLookupError:
                pass

    def reap(self):
        for p in self.started:
            if p.poll() is None:
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.started = []

    def xdo(self, *argv):
        subprocess.run(["xdotool", *argv], check=False)

    def screenshot(self, name):
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")], check=False)

    # ---- one subject ----------------------------------------------------------------

    def measure(self, unix_pid, target):
        """The subject's figures over a window in which the host kept (almost)
        no time from this machine. On these shared machines the host now and
        then takes a processor away for a while; the same work then costs the
        subject visibly more CPU time. Such a window is measured again, up to
        --steal-retries times, and the one with the least stolen time kept."""
        best = None
        for attempt in range(1 + self.args.steal_retries):
            figures = self.measure_once(unix_pid, target)
            if best is None or figures["steal"] < best["steal"]:
                best = figures
            if figures["steal"] <= self.args.steal_limit:
                break
        best["windows"] = attempt + 1
        return best

    def measure_once(self, unix_pid, target):
        """Sends WM_NULL to the subject for the measured time and takes its
        figures over the same time."""
        seconds = self.args.seconds
        ready = os.path.join(self.work, "watch.ready")
        if os.path.exists(ready):
            os.remove(ready)
        out_path = os.path.join(self.work, "watch.out")
        out = open(out_path, "w")
        watcher = self.wine(self.probe, "watch", str(seconds + 1.5), target, winpath(ready), out=out)
        deadline = time.time() + 60
        while not os.path.exists(ready) and time.time() < deadline and watcher.poll() is None:
            time.sleep(0.05)
        time.sleep(0.3)  # the watcher's own start settles
        # The pointer rests on the empty desktop for every subject: over a
        # window it starts that window's hover tracking, a timer of its own.
        self.xdo("mousemove", *POINTER_REST)
        th0 = self.thread_seconds(unix_pid)
        m0 = self.machine_seconds()
        c0, w0, t0 = self.cpu_seconds(unix_pid), self.sched_seconds(self.wineserver), time.time()
        time.sleep(seconds)
        c1, w1, t1 = self.cpu_seconds(unix_pid), self.sched_seconds(self.wineserver), time.time()
        m1 = self.machine_seconds()
        th1 = self.thread_seconds(unix_pid)
        rss, private = self.memory_kb(unix_pid)
        watcher.wait(timeout=60)
        out.close()
        with open(out_path, encoding="utf-8", errors="replace") as f:
            probe = parse(f.read())
        elapsed = t1 - t0
        return {
            "cpu": (c1 - c0) / elapsed * 1000,        # ms per second
            "server": (w1 - w0) / elapsed * 1000,     # ms per second, before the idle rate
            # What the rest of the machine did meanwhile: its other work, and
            # the time the host kept from it.
            "others": max(0.0, (m1[0] - m0[0]) - (c1 - c0) - (w1 - w0)) / elapsed * 1000,
            "steal": (m1[1] - m0[1]) / elapsed * 1000,
            "rss": rss / 1024, "private": private / 1024,
            # ms per second of each thread that lived through the time, oldest first
            "threads": [(tid, th1[tid][0], (th1[tid][1] - th0[tid][1]) / elapsed * 1000)
                        for tid in sorted(th1) if tid in th0],
            "probe": probe,
        }

    @staticmethod
    def wait_until_rate_stops_falling(seconds_used, limit):
        """Waits until the rate of `seconds_used()` over 2 s stops falling (at
        most `limit` seconds). Returns the seconds waited."""
        start = time.time()
        previous = None
        while time.time() - start < limit:
            used0, t0 = seconds_used(), time.time()
            time.sleep(2)
            rate = (seconds_used() - used0) / (time.time() - t0)
            if previous is not None and rate >= 0.8 * previous:
                break
            previous = rate
        return time.time() - start

    def settle_server(self):
        """Waits until the wineserver is done with the helpers just started.
        Measured earlier, the first idle rate comes out high and every subject
        after it low."""
        self.wait_until_rate_stops_falling(lambda: self.sched_seconds(self.wineserver), 60)

    def settle(self, unix_pid):
        """Waits until Veyra's first refresh of every process is behind it
        (at most --settle-max seconds). Returns the seconds waited."""
        return self.wait_until_rate_stops_falling(lambda: self.cpu_seconds(unix_pid), self.args.settle_max)

    def run_program(self, exe_path, args, needle, target, settle, cwd=None, prepare=None, shot=None):
        self.wine(exe_path, *args, cwd=cwd)
        unix_pid = self.find_unix_pid(needle)
        try:
            if prepare:
                prepare()
            time.sleep(settle)
            figures = self.measure(unix_pid, target)
            if shot:
                self.screenshot(shot)
            figures["lists"] = self.list_reads(unix_pid)
            return figures, unix_pid
        finally:
            if not self.args.keep:
                self.kill(unix_pid)

    def list_reads(self, unix_pid):
        """How often the subject has Wine walk the system's process list, per
        second: each walk opens /proc/PID/status of every process, so the opens
        of one helper's file count the walks (a call with too small a buffer
        walks it twice). Taken with strace
        for a few seconds after the measured time (tracing slows the subject);
        None without strace or helpers."""
        helper = next(iter(self.helper_unix_pids()), None)
        if not helper or not shutil.which("strace"):
            return None
        seconds = 4
        out = os.path.join(self.work, "lists.trace")
        subprocess.run(["timeout", str(seconds), "strace", "-f", "-e", "trace=openat", "-o", out,
                        "-p", str(unix_pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        try:
            with open(out, errors="replace") as f:
                needle = f'"/proc/{helper}/status"'
                return sum(needle in line for line in f) / seconds
        except OSError:
            return None

    @staticmethod
    def helper_unix_pids():
        """The Unix processes of the running helpers."""
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if b"vhelper.exe" in f.read():
                        pids.append(int(entry))
            except OSError:
                continue
        return pids

    def veyra(self, name, tab, more, hide, settle, after=None, interval=None, env=None):
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        exe = os.path.join(folder, "Veyra.exe")
        if not os.path.exists(exe):
            shutil.copy(os.path.join(self.build, "Veyra.exe"), exe)
        rc, _ = self.probe_run("settings", "C:\\veyra_budget\\" + name, str(tab), str(more), str(hide),
                               *([str(interval)] if interval else []))
        if rc != 0:
            raise RuntimeError("settings not written")
        self.wine("C:\\veyra_budget\\" + name + "\\Veyra.exe", cwd=folder, env=env)
        unix_pid = self.find_unix_pid("\\veyra_budget\\" + name + "\\veyra.exe")
        try:
            if hide:
                time.sleep(2)
                self.probe_run("minimise")
            time.sleep(settle)
            settled = self.settle(unix_pid)
            figures = self.measure(unix_pid, "veyra")
            figures["settled"] = settled
            self.screenshot(f"veyra_{name}_{self.n}")
            figures["lists"] = self.list_reads(unix_pid)
            if after:
                figures.update(after())
            return figures
        finally:
            self.kill(unix_pid)
            self.reap()

    def peer(self, tab):
        taskmgr_win = "C:\\windows\\system32\\taskmgr.exe"

        def drive():
            rc, rect = self.probe_run("rect", "Task Manager")
            if rc != 0:
                raise RuntimeError("the peer's window did not appear")
            left, top = int(rect["rect"][0]), int(rect["rect"][1])
            # Focus it by its title bar, then View > Update Speed > High, then its tab.
            self.xdo("mousemove", str(left + 150), str(top + 10), "click", "1")
            time.sleep(0.4)
            self.xdo("key", "alt+v")
            time.sleep(0.3)
            self.xdo("key", "u")
            time.sleep(0.3)
            self.xdo("key", "h")
            time.sleep(0.4)
            x = left + (112 if tab == "Processes" else 179)
            self.xdo("mousemove", str(x), str(top + 55), "click", "1")
            time.sleep(0.5)
            self.xdo("mousemove", *POINTER_REST)

        figures, _ = self.run_program(taskmgr_win, [], "\\taskmgr.exe", "title:Task Manager",
                                      self.args.settle, prepare=drive, shot=f"peer_{tab}_{self.n}")
        self.reap()
        return figures

    def floor(self, exe, args, cls):
        path = winpath(os.path.join(self.build, "bench", exe))
        figures, _ = self.run_program(path, args, "\\" + exe, "class:" + cls, 1.5)
        self.reap()
        return figures

    # ---- the whole run --------------------------------------------------------------

    def wanted(self, subject):
        """Whether the run measures `subject`: every one, or those whose name
        contains a word of --subjects (the idle rate is always measured)."""
        words = self.args.subjects
        return not words or any(w.lower() in subject.lower() for w in words)

    # ---- wineserver requests ----------------------------------------------------------

    def request_counts(self):
        """The request counts so far by Unix pid, from the trace filter
        (bench/request_trace.py), which writes them on SIGUSR1."""
        dump = self.args.trace_dump
        seq = -1
        try:
            with open(dump) as f:
                seq = json.load(f)["seq"]
        except (OSError, ValueError):
            pass
        os.kill(self.args.trace_filter_pid, signal.SIGUSR1)
        deadline = time.time() + 60
        while time.time() < deadline:
            try:
                with open(dump) as f:
                    data = json.load(f)
                if data["seq"] > seq:
                    return data["counts"]
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise RuntimeError("the request trace filter did not answer")

    def veyra_requests(self, name, tab, more, settle):
        """Requests per second by name from Veyra's own threads over
        --request-seconds, on the given tab or in compact mode."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        exe = os.path.join(folder, "Veyra.exe")
        if not os.path.exists(exe):
            shutil.copy(os.path.join(self.build, "Veyra.exe"), exe)
        rc, _ = self.probe_run("settings", "C:\\veyra_budget\\" + name, str(tab), str(more), "0")
        if rc != 0:
            raise RuntimeError("settings not written")
        self.wine("C:\\veyra_budget\\" + name + "\\Veyra.exe", cwd=folder)
        unix_pid = self.find_unix_pid("\\veyra_budget\\" + name + "\\veyra.exe")
        try:
            time.sleep(settle)
            self.settle(unix_pid)
            self.xdo("mousemove", *POINTER_REST)
            c0, t0 = self.request_counts().get(str(unix_pid), {}), time.time()
            time.sleep(self.args.request_seconds)
            c1, t1 = self.request_counts().get(str(unix_pid), {}), time.time()
            return {k: (c1.get(k, 0) - c0.get(k, 0)) / (t1 - t0) for k in c1}, t1 - t0
        finally:
            self.kill(unix_pid)
            self.reap()

    def run_requests(self):
        """The request phase: a session whose wineserver traces every request.
        For each N the Veyra subjects run one after another; their request
        rates by name are compared between the counts."""
        subjects = [("Veyra Processes", "processes", 0, 1), ("Veyra Details", "details", 3, 1),
                    ("Veyra compact", "compact", 0, 0)]
        subjects = [s for s in subjects if self.wanted(s[0])]
        rates = {}
        alive = 0
        for n in self.args.counts:
            if n > alive:
                rc, _ = self.probe_run("helpers", self.helper, str(n - alive), "3600", timeout=900)
                if rc != 0:
                    raise RuntimeError(f"could not start {n} helpers")
                alive = n
                self.reap()
                self.settle_server()
            settle = self.args.settle + n * self.args.settle_per_process
            for name, folder, tab, more in subjects:
                print(f"requests: N = {n}, {name} ({load()})", file=sys.stderr, flush=True)
                rates[(name, n)] = self.veyra_requests(folder, tab, more, settle)
        print_requests(rates, [s[0] for s in subjects], self.args.counts, self.args.request_seconds)

    def run(self):
        results = {}
        extra = {}
        alive = 0
        for n in self.args.counts:
            self.n = n
            if n > alive:
                # Helpers end by themselves after their lifetime, so none is
                # left behind whatever happens to the run: it must outlast
                # every round still to come, or a later count is measured
                # with fewer helpers, and while they exit.
                counts_left = len([c for c in self.args.counts if c >= n])
                lifetime = 1800 + counts_left * self.args.rounds * 1200
                rc, _ = self.probe_run("helpers", self.helper, str(n - alive), str(lifetime), timeout=900)
                if rc != 0:
                    raise RuntimeError(f"could not start {n} helpers")
                alive = n
                self.reap()
                self.settle_server()
            time.sleep(2)
            rounds = []
            for k in range(self.args.rounds):
                print(f"N = {n}: measuring, round {k + 1} of {self.args.rounds} ({load()})",
                      file=sys.stderr, flush=True)
                rounds.append(self.measure_round(n, k))
                living = len(self.helper_unix_pids())
                if living < n:
                    raise RuntimeError(f"{living} helpers alive after a round at N = {n}")
            r = median_round(rounds)
            results[n] = r
            print_round(n, r)
        if self.args.startup_runs > 0:
            rc, figures = self.probe_startup()
            extra["startup"] = figures
        print_summary(results, extra)

    def measure_round(self, n, k):
        """Every wanted subject once, with the idle rate of this round; the
        new-row delays only in the first round. The idle window comes first;
        the first round takes the subjects in the table's order, every later
        one in a shuffled order of its own (the same in every run), so that
        no subject always runs at the same time into a round, nor always right
        after the same other subject."""
        r = {}
        r["idle"] = self.floor("minimal_window.exe", [], "MinimalWindow")
        # Veyra's first refresh reads every process's facts once.
        settle = self.args.settle + n * self.args.settle_per_process

        def newrows():
            if self.args.new_rows <= 0 or k != 0:
                return {}
            _, figures = self.probe_run("newrows", self.helper, str(self.args.new_rows), timeout=600)
            return {"newrows": figures}

        def wheel():
            # With many processes only, where the list is long; first round only.
            if n < 500 or k != 0:
                return {}
            _, figures = self.probe_run("wheel", timeout=600)
            return {"wheel": figures}

        subjects = [
            ("floor (a)", lambda: self.floor("floor_ntquery.exe", ["500"], "VeyraFloorNtQuery")),
            ("floor (b)", lambda: self.floor("floor_snapshot.exe", ["20", "500"], "FloorSnapshotWindow")),
            ("peer Processes", lambda: self.peer("Processes")),
            ("peer Performance", lambda: self.peer("Performance")),
            ("Veyra compact", lambda: self.veyra("compact", 0, 0, 0, settle)),
            ("Veyra Processes", lambda: self.veyra("processes", 0, 1, 0, settle, after=wheel)),
            ("Veyra Performance", lambda: self.veyra("performance", 1, 1, 0, settle)),
            # Wine's taskmgr refreshes once a second at its High speed: the
            # same tab at that period compares the work of one refresh.
            ("Veyra Performance 1 s", lambda: self.veyra("performance1s", 1, 1, 0, settle, interval=1.0)),
            ("Veyra Details", lambda: self.veyra("details", 3, 1, 0, settle, after=newrows)),
            ("Veyra minimised", lambda: self.veyra("minimised", 0, 1, 1, settle)),
            # The same without the process history, which the program keeps
            # whatever its window shows: what the history costs.
            ("Veyra minimised, no history",
             lambda: self.veyra("minimisednohistory", 0, 1, 1, settle, env={"VEYRA_NO_HISTORY": "1"})),
        ]
        subjects = [s for s in subjects if self.wanted(s[0])]
        # The table lists the subjects in one order whatever the round's.
        order = ["idle"] + [name for name, _ in subjects]
        if k > 0:
            random.Random(k).shuffle(subjects)
        for name, run in subjects:
            r[name] = run()
        r = {name: r[name] for name in order}
        idle = r["idle"]["server"]
        for figures in r.values():
            figures["extra"] = max(0.0, figures["server"] - idle)
            figures["total"] = figures["cpu"] + figures["extra"]
        return r

    def probe_startup(self):
        path = os.path.join(self.work, "startup.out")
        with open(path, "w") as out:
            p = self.wine(winpath(os.path.join(self.build, "bench", "startup_bench.exe")),
                          winpath(os.path.join(self.build, "Veyra.exe")),
                          winpath(os.path.join(self.build, "bench", "minimal_window.exe")),
                          str(self.args.startup_runs), out=out)
            p.wait(timeout=900)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        figures = {}
        keys = {"Veyra compact rows": "compact_ms", "Veyra Processes rows": "processes_ms",
                "Veyra window": "window_ms", "minimal window": "minimal_ms"}
        for line in text.splitlines():
            line = line.strip()
            for prefix, key in keys.items():
                if line.startswith(prefix + " "):
                    figures[key] = float(line[len(prefix):].split()[0])
        return p.returncode, figures


def parse(text):
    values = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            key = parts[0]
            if key == "delay_ms":
                values.setdefault("delays", []).append(float(parts[1]))
            else:
                values[key] = parts[1:] if len(parts) > 2 else parts[1]
    return values


def load():
    with open("/proc/loadavg") as f:
        return "load average " + " ".join(f.read().split()[:3])


def ratio(a, b):
    if b != b:  # the subject was not measured
        return float("nan")
    return a / b if b > 0 else float("inf")


def median_round(rounds):
    """One figure set per subject from several rounds: the round whose total
    is the median (the lower of the middle two for an even count), so that a
    subject's figures all come from one measured time. The totals of every
    round are kept to show the spread."""
    combined = {}
    for name in rounds[0]:
        taken = [r[name] for r in rounds if name in r]
        key = "server" if name == "idle" else "total"
        chosen = sorted(taken, key=lambda f: f[key])[(len(taken) - 1) // 2]
        figures = dict(chosen)
        figures["rounds"] = [f[key] for f in taken]
        figures["round_load"] = [(f.get("others", 0.0), f.get("steal", 0.0)) for f in taken]
        figures["again"] = sum(f.get("windows", 1) - 1 for f in taken)
        # The new-row delays are taken in the first round only.
        for key in ("newrows", "wheel"):
            if key in taken[0]:
                figures[key] = taken[0][key]
        combined[name] = figures
    return combined


def walk_cost(r):
    """What one walk of the process list costs at this N, in ms: floor (a)
    does nothing else (nan when it or its walk count was not measured)."""
    floor = r.get("floor (a)")
    if not floor or not floor.get("lists"):
        return float("nan")
    return floor["total"] / floor["lists"]


THREADS = False


def print_round(n, r):
    print(f"\nN = {n} idle helpers, tick 0.5 s ({load()}); lists/s: walks of the process list"
          f" per second, traced after the measured time")
    print(f"  {'subject':<21} {'CPU ms/s':>9} {'+server':>8} {'total':>7} {'RSS MB':>7} {'priv MB':>7}"
          f" {'WM_NULL max':>11} {'handles':>7} {'GDI':>5} {'lists/s':>7}")
    for name, f in r.items():
        p = f["probe"]
        veyra = name.startswith("Veyra")
        handles = p.get("handle_table", "-") if veyra else ""
        gdi = p.get("gdi_objects", "-") if veyra else ""
        lists = f"{f['lists']:.2f}" if f.get("lists") is not None else "-"
        print(f"  {name:<21} {f['cpu']:9.2f} {f['extra']:8.2f} {f['total']:7.2f} {f['rss']:7.1f}"
              f" {f['private']:7.1f} {float(p.get('longest_ms', 'nan')):9.1f}ms {handles:>7} {gdi:>5} {lists:>7}")
    if THREADS:
        for name, f in r.items():
            if name.startswith("Veyra"):
                busy = [f"{t[0] - f['threads'][0][0]}:{t[2]:.1f}" for t in f["threads"] if t[2] >= 0.05]
                print(f"  {name} threads (id after the first: ms/s): {' '.join(busy)}")
    if len(r["idle"].get("rounds", [])) > 1:
        print("  total of each round (the median round's figures are shown above);"
              " in brackets, the rest of the machine's CPU and the host's steal meanwhile, ms/s:")
        for name, f in r.items():
            cells = [f"{t:7.2f} ({o:4.0f} {st:3.0f})" for t, (o, st) in zip(f["rounds"], f["round_load"])]
            print(f"    {name:<21} {' '.join(cells)}")
        again = sum(f.get("again", 0) for f in r.values())
        print(f"  windows measured again because the host took more than the limit: {again}")
    waits = ", ".join(f"{k[6:]} {f['settled']:.0f} s" for k, f in r.items() if "settled" in f)
    print(f"  Veyra settled (first refresh behind it) after: {waits}")
    cost = walk_cost(r)
    if cost == cost:
        print(f"  one walk of the process list (floor (a)): {cost:.2f} ms")
    print(f"  wineserver idle rate {r['idle']['server']:.2f} ms/s;"
          f" Veyra's private bytes as Windows reports them:"
          f" {r.get('Veyra Processes', {}).get('probe', {}).get('private_bytes', '-')}")
    d = r.get("Veyra Details", {}).get("newrows")
    if d:
        print(f"  new process to its Details row: median {d.get('median_ms')} ms,"
              f" 95th percentile {d.get('p95_ms')} ms, missed {d.get('missed')}")
    sys.stdout.flush()


def verdict(ok):
    return "met" if ok else "NOT met"


def print_summary(results, extra):
    print("\nRatios (each measured in the same run; CPU = process + wineserver over idle)")
    veyras = ("Veyra compact", "Veyra Processes", "Veyra Details", "Veyra Performance", "Veyra Performance 1 s",
              "Veyra minimised", "Veyra minimised, no history")

    def total(r, name):
        return r[name]["total"] if name in r else float("nan")

    for n, r in results.items():
        fb, fa = total(r, "floor (b)"), total(r, "floor (a)")
        pp, pf = total(r, "peer Processes"), total(r, "peer Performance")
        print(f"N = {n}")
        for name in veyras:
            if name not in r:
                continue
            t = r[name]["total"]
            print(f"  {name:<21} / floor (a) {ratio(t, fa):6.2f}   / floor (b) {ratio(t, fb):6.2f}"
                  f"   / peer Processes {ratio(t, pp):5.2f}   / peer Performance {ratio(t, pf):5.2f}")
        if "Veyra Processes" in r and "peer Processes" in r:
            print(f"  RSS Veyra Processes / peer Processes"
                  f" {ratio(r['Veyra Processes']['rss'], r['peer Processes']['rss']):.2f}")
    print("\nBudget (N = 100 and 200; lines whose subjects were not measured are left out)")

    def compare(r, name, other):
        """The ratio name / other that a line judges, and its text. With
        several rounds it is the median of the ratios within each round: the
        two subjects of one round ran minutes apart, while the median rounds of
        the two may lie far apart, and the rest of the machine's load drifts
        over a run. The ratio of the two median rounds is printed after it."""
        a, b = r[name], r[other]
        whole = ratio(a["total"], b["total"])
        ra, rb = a.get("rounds", []), b.get("rounds", [])
        if len(ra) < 2 or len(ra) != len(rb):
            return whole, f"{whole:.2f}"
        per = [ratio(x, y) for x, y in zip(ra, rb)]
        judged = statistics.median(per)
        return judged, (f"{judged:.2f}; rounds {' '.join(f'{p:.2f}' for p in per)};"
                        f" median rounds {whole:.2f}")

    lines = []
    for n, r in results.items():
        if n >= 500:
            # Many processes: the tabs against the peer, the window's answers,
            # the new rows and the wheel through the whole Processes list.
            for tab in ("Processes", "Details"):
                if "Veyra " + tab in r and "peer Processes" in r:
                    judged, text = compare(r, "Veyra " + tab, "peer Processes")
                    lines.append((f"N={n} {tab} <= peer Processes ({text})", judged <= 1))
            measured = [k for k in r if k.startswith("Veyra")]
            if measured:
                worst = max(float(r[k]["probe"].get("longest_ms", "inf")) for k in measured)
                lines.append((f"N={n} longest WM_NULL <= 100 ms ({worst:.0f} ms)", worst <= 100))
            d = r.get("Veyra Details", {}).get("newrows")
            if d and "p95_ms" in d:
                p95 = float(d["p95_ms"])
                lines.append((f"N={n} new row p95 <= 1200 ms ({p95:.0f} ms)",
                              p95 <= 1200 and d.get("missed") == "0"))
            w = r.get("Veyra Processes", {}).get("wheel")
            if w and "longest_frame_ms" in w:
                frame = float(w["longest_frame_ms"])
                lines.append((f"N={n} wheel through the Processes list, every frame < 50 ms"
                              f" (longest {frame:.0f} ms, median {w.get('median_frame_ms')} ms,"
                              f" {w.get('frames')} frames, {w.get('rows')} rows)",
                              frame < 50 and w.get("reached_end") == "1"))
            continue
        if n not in (100, 200):
            continue
        for tab in ("Processes", "Details"):
            if "Veyra " + tab not in r:
                continue
            if "peer Processes" in r:
                judged, text = compare(r, "Veyra " + tab, "peer Processes")
                lines.append((f"N={n} {tab} <= peer Processes ({text})", judged <= 1))
            if "floor (b)" in r:
                judged, text = compare(r, "Veyra " + tab, "floor (b)")
                lines.append((f"N={n} {tab} <= 2x floor (b) ({text})", judged <= 2))
        if "Veyra Performance" in r and "peer Performance" in r:
            judged, text = compare(r, "Veyra Performance", "peer Performance")
            lines.append((f"N={n} Performance <= peer Performance ({text})", judged <= 1))
        if "Veyra Performance 1 s" in r and "peer Performance" in r:
            judged, text = compare(r, "Veyra Performance 1 s", "peer Performance")
            lines.append((f"N={n} Performance at the peer's 1 s period <= peer Performance ({text})",
                          judged <= 1))
        if "Veyra minimised" in r and "Veyra Processes" in r:
            judged, text = compare(r, "Veyra minimised", "Veyra Processes")
            lines.append((f"N={n} minimised <= 0.5x Processes ({text})", judged <= 0.5))
        if "Veyra minimised" in r and "Veyra minimised, no history" in r:
            judged, text = compare(r, "Veyra minimised", "Veyra minimised, no history")
            lines.append((f"N={n} minimised with history <= 1.1x without ({text})", judged <= 1.1))
            rss = r["Veyra minimised"]["rss"] - r["Veyra minimised, no history"]["rss"]
            lines.append((f"N={n} minimised RSS with history - without ({rss:.1f} MB)", True))
        if "Veyra Processes" in r and "peer Processes" in r:
            rss = ratio(r["Veyra Processes"]["rss"], r["peer Processes"]["rss"])
            lines.append((f"N={n} RSS Processes <= 1.0x peer Processes ({rss:.2f})", rss <= 1.0))
        if "Veyra compact" in r and "peer Processes" in r:
            rss = ratio(r["Veyra compact"]["rss"], r["peer Processes"]["rss"])
            lines.append((f"N={n} RSS compact <= 0.8x peer Processes ({rss:.2f})", rss <= 0.8))
        d = r.get("Veyra Details", {}).get("newrows")
        if d and "p95_ms" in d:
            p95 = float(d["p95_ms"])
            lines.append((f"N={n} new row p95 <= 1200 ms ({p95:.0f} ms)", p95 <= 1200 and d.get("missed") == "0"))
        measured = [k for k in r if k.startswith("Veyra")]
        if measured:
            worst = max(float(r[k]["probe"].get("longest_ms", "inf")) for k in measured)
            lines.append((f"N={n} longest WM_NULL <= 100 ms ({worst:.0f} ms)", worst <= 100))
    for text, ok in lines:
        print(f"  {verdict(ok):<8} {text}")
    if 100 in results and 200 in results:
        costs = [walk_cost(results[n]) for n in (100, 200)]
        if all(c == c for c in costs):
            print(f"  (one walk of the process list, floor (a): {costs[0]:.2f} -> {costs[1]:.2f} ms,"
                  f" N=200 / N=100 {ratio(costs[1], costs[0]):.2f})")
    s = extra.get("startup")
    if s and s.get("minimal_ms"):
        m = s["minimal_ms"]
        print(f"\nStart-up (N = {list(results)[-1]}), median of the runs: minimal window {m:.0f} ms;"
              f" Veyra's window {s.get('window_ms', float('nan')):.0f} ms"
              f" ({ratio(s.get('window_ms', float('nan')), m):.2f}x)")
        for key, what in (("compact_ms", "first start, compact list"), ("processes_ms", "Processes tab")):
            if key in s:
                q = ratio(s[key], m)
                print(f"  {verdict(q <= 2.5):<8} start-up to the rows on the screen, {what} <= 2.5x minimal window"
                      f" ({s[key]:.0f} ms, {q:.2f}x)")
    print(load())


# The requests of a walk of the system's process list (one call, or a toolhelp
# snapshot stepped through process by process), which grows with the number of
# processes however little a task manager does.
WALK_REQUESTS = {"list_processes", "create_snapshot", "next_process", "next_thread"}
# A request that is asked once per row shown in a list, for the rows on the screen.
ROW_REQUESTS = {"open_process", "get_process_info", "get_process_vm_counters", "read_process_memory",
                "get_process_image_name", "close_handle", "get_thread_times", "dup_handle",
                "get_handle_fd"}


def print_requests(rates, subjects, counts, seconds):
    """Table of request rates by name, per subject and N, and the line: apart
    from the walk of the process list and the per-row requests of the rows on
    screen, no request's rate grows by more than 5 % from the first N to each
    later one. A rate of a few requests over the window would turn one
    request more or less into more than 5 %; a growth counts only when it is
    also more than two requests over the measured window."""
    print(f"\nWineserver requests per second from Veyra's threads, by request name"
          f" (traced over {seconds:.0f} s each; walk = walk of the process list,"
          f" row = per-row request of the rows on screen)")
    lines = []
    for subject in subjects:
        have = [n for n in counts if (subject, n) in rates]
        if not have:
            continue
        names = set()
        for n in have:
            names |= set(rates[(subject, n)][0])
        base = have[0]
        table = []
        for name in names:
            values = [rates[(subject, n)][0].get(name, 0.0) for n in have]
            if max(values) < 0.05:
                continue
            table.append((name, values))
        table.sort(key=lambda t: -max(t[1]))
        print(f"  {subject}")
        print(f"    {'request':<30} " + " ".join(f"{'N=' + str(n):>10}" for n in have) + "   growth")
        worst = None
        for name, values in table:
            kind = "walk" if name in WALK_REQUESTS else "row" if name in ROW_REQUESTS else ""
            cells = " ".join(f"{v:10.2f}" for v in values)
            growth = [ratio(v, values[0]) - 1 if values[0] > 0 else (float("inf") if v > 0 else 0.0)
                      for v in values[1:]]
            text = " ".join(f"{g * 100:+7.1f}%" if g != float("inf") else "    new" for g in growth)
            print(f"    {name:<30} {cells}   {text} {kind}")
            if kind:
                continue
            for n, v, g in zip(have[1:], values[1:], growth):
                window = rates[(subject, n)][1]
                grew = g > 0.05 and (v - values[0]) * window > 2
                if grew and (worst is None or g > worst[1]):
                    worst = (name, g, n)
        if len(have) > 1:
            if worst:
                text = f"{worst[0]} {worst[1] * 100:+.1f}% at N={worst[2]}"
            else:
                text = "none grew"
            lines.append((f"{subject}: no request beyond the walk and the rows grows > 5 %,"
                          f" N={base} -> {'/'.join(str(n) for n in have[1:])} ({text})", worst is None))
    for text, ok in lines:
        print(f"  {verdict(ok):<8} {text}")
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True)
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--settle", type=float, default=3)
    ap.add_argument("--settle-per-process", type=float, default=0.04)
    ap.add_argument("--settle-max", type=float, default=20)
    ap.add_argument("--steal-limit", type=float, default=2.0,
                    help="ms/s of processor time the host may take during a measured window"
                         " before the window is measured again (default 2)")
    ap.add_argument("--steal-retries", type=int, default=2,
                    help="how often a window with more stolen time is measured again (default 2)")
    ap.add_argument("--counts", type=int, nargs="+", default=[0, 100, 200, 500])
    ap.add_argument("--rounds", type=int, default=1,
                    help="measure every subject this many times, one round after another, and"
                         " take each subject's median round (each round has its own idle rate)")
    ap.add_argument("--new-rows", type=int, default=20)
    ap.add_argument("--startup-runs", type=int, default=5)
    ap.add_argument("--subjects", nargs="+", default=[],
                    help="measure only the subjects whose name contains one of these words"
                         " (e.g. Veyra, peer, floor, Details); the summary lists what it can")
    ap.add_argument("--wineserver-pid", type=int, default=0)
    ap.add_argument("--shots", default="")
    ap.add_argument("--threads", action="store_true",
                    help="also print each Veyra thread's run time, to see where it goes")
    ap.add_argument("--keep", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--requests", action="store_true",
                    help="the request phase only: the wineserver traces its requests (run.sh starts"
                         " it so after the main run) and the Veyra subjects' request rates are compared")
    ap.add_argument("--no-requests", action="store_true",
                    help="leave out the request phase (run.sh reads it)")
    ap.add_argument("--request-seconds", type=float, default=16)
    ap.add_argument("--trace-dump", default="")
    ap.add_argument("--trace-filter-pid", type=int, default=0)
    args = ap.parse_args()
    global THREADS
    THREADS = args.threads
    bench = Bench(args)
    try:
        if args.requests:
            bench.run_requests()
        else:
            bench.run()
    finally:
        bench.reap()
        shutil.rmtree(bench.work, ignore_errors=True)


if __name__ == "__main__":
    main()
