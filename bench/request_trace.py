#!/usr/bin/env python3
"""Counts the wineserver's requests by Unix process and request name.

Reads the request trace of a wineserver started with -d2 on standard input
(`wineserver -f -p -d2 2>fifo`). Each request line starts with the calling
thread's id; the thread's first request (init_first_thread / init_thread)
names its Unix process, so every request is counted for the process that made
it, short-lived worker threads included. On SIGUSR1 the counts so far are
written to the file named on the command line, as JSON
{"seq": n, "counts": {"unix_pid": {"request": count}}}, replacing it whole.

  request_trace.py <dump file>
"""
import json
import os
import re
import signal
import sys

REQUEST = re.compile(r"^([0-9a-f]{4,8}): ([a-z_0-9]+)\( ")
UNIX_PID = re.compile(r"unix_pid=(\d+)")


def main():
    dump = sys.argv[1]
    owner = {}   # thread id -> Unix pid
    counts = {}  # Unix pid -> {request: count}
    seq = [0]

    def write(*_):
        seq[0] += 1
        tmp = dump + ".tmp"
        with open(tmp, "w") as f:
            json.dump({"seq": seq[0], "counts": counts}, f)
        os.replace(tmp, dump)

    signal.signal(signal.SIGUSR1, write)
    for line in sys.stdin.buffer:
        m = REQUEST.match(line.decode("latin-1"))
        if not m:
            continue
        tid, name = m.group(1), m.group(2)
        if name in ("init_first_thread", "init_thread"):
            p = UNIX_PID.search(line.decode("latin-1"))
            if p:
                owner[tid] = p.group(1)
        pid = owner.get(tid)
        if pid is None:
            continue
        per = counts.setdefault(pid, {})
        per[name] = per.get(name, 0) + 1
    write()


if __name__ == "__main__":
    main()
