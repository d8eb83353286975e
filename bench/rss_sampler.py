#!/usr/bin/env python3
"""Follows a process's memory until it ends: one line "EPOCH_S VMRSS_KIB VMHWM_KIB" per sample.

Usage: bench/rss_sampler.py PID OUT [--interval 0.1] [--parent]
  With --parent, PID is a wrapper (GNU time) and the sampler follows its first child.
The samples give the course of resident memory; the peak itself is VmHWM, or GNU time's %M for
a process whose last moments the sampler may miss.
"""
import argparse, os, sys, time


def child_of(pid, wait=5.0):
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = f.read().split()
            if children:
                return int(children[0])
        except OSError:
            return None
        time.sleep(0.01)
    return None


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("pid", type=int)
    p.add_argument("out")
    p.add_argument("--interval", type=float, default=0.1)
    p.add_argument("--parent", action="store_true")
    a = p.parse_args()
    pid = child_of(a.pid) if a.parent else a.pid
    with open(a.out, "w") as out:
        if pid is None:
            return
        while True:
            try:
                with open(f"/proc/{pid}/status") as f:
                    fields = dict(line.split(":", 1) for line in f if ":" in line)
            except OSError:
                break
            if fields.get("State", "").split()[:1] == ["Z"] or "VmRSS" not in fields:
                break
            out.write(f"{time.time():.3f} {fields['VmRSS'].split()[0]} {fields['VmHWM'].split()[0]}\n")
            out.flush()
            time.sleep(a.interval)


if __name__ == "__main__":
    sys.exit(main())
