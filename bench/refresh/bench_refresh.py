#!/usr/bin/env python3
"""End-to-end refresh benchmark: the Release program under Xvfb against a loopback fleet, then QStat.

Usage: bench_refresh.py BUILD_BIN_DIR N SPACING_MS
Everything talks over loopback only; every wait has a time limit.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ANSWER_BYTES = 1328


def cpu_seconds(pid):
    # Every thread's time on a CPU in nanoseconds (the clock ticks of /proc/PID/stat are too coarse).
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def switches(pid):
    # Context switches of every thread, voluntary and not: about one per wake-up of a thread.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def minor_faults(pid):
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[7])


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Fleet:
    def __init__(self, exe, n):
        self.proc = subprocess.Popen([exe, str(n), str(ANSWER_BYTES)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        first = self.proc.stdout.readline().split()
        if len(first) != 2 or first[0] != "master":
            raise SystemExit("the fleet did not start")
        self.master_port = int(first[1])

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def stats(self):
        self.send("stats")
        _, answered, queries, span_ns, masters = self.proc.stdout.readline().split()
        return int(answered), int(queries), int(span_ns) / 1e9, int(masters)

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.proc.wait(timeout=10)


def start_xvfb():
    for display in range(140, 240):
        if os.path.exists(f"/tmp/.X11-unix/X{display}") or os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and xvfb.poll() is None:
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                return xvfb, f":{display}"
            time.sleep(0.05)
        xvfb.kill()
        xvfb.wait()
    raise SystemExit("no free X display")


def wait_for(predicate, limit_s, step=0.02):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def run_program(bin_dir, fleet, n, spacing_ms, scratch):
    exe = os.path.join(scratch, "veskarn")
    shutil.copy2(os.path.join(bin_dir, "veskarn"), exe)
    with open(os.path.join(scratch, "kalvoren.ini"), "w") as f:
        f.write("[Servers]\nMasterServer.Adress=127.0.0.1\n"
                f"MasterServer.Port={fleet.master_port}\n"
                "[Settings]\nServerList.RequestTimerMinutes=600\nServerList.RefreshTimerSeconds=3600\n"
                f"ServerList.RefreshSpacerTimerMilliSeconds={spacing_ms}\n")
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    proc = subprocess.Popen([exe], cwd=scratch, env=env, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(scratch, "stderr.txt"), "w"))
    try:
        # The program asks the master at start; the fleet holds the answer until "go".
        if not wait_for(lambda: fleet.stats()[3] >= 1, 30):
            raise SystemExit("the program never asked the master")
        time.sleep(2.0)  # the window is up and drawn
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(3.0)
        c1, t1 = cpu_seconds(proc.pid), time.monotonic()
        idle_rate = (c1 - c0) / (t1 - t0)
        rss_before_kb = status_kb(proc.pid, "VmRSS")

        # BENCH_PERF=FILE records a profile of the refresh with perf (call graphs).
        perf = None
        if os.environ.get("BENCH_PERF"):
            # BENCH_PERF_CALLS=dwarf for call graphs through libraries built without frame pointers.
            calls = os.environ.get("BENCH_PERF_CALLS", "fp")
            perf = subprocess.Popen(["perf", "record", "-F", os.environ.get("BENCH_PERF_FREQ", "999"), "--call-graph", calls, "-q", "-o",
                                     os.environ["BENCH_PERF"], "-p", str(proc.pid)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        # BENCH_SYSCALLS=1 counts the program's system calls during the refresh (perf, tracepoints).
        counting = None
        if os.environ.get("BENCH_SYSCALLS"):
            counting = subprocess.Popen(["perf", "stat", "-x", ",", "-e", os.environ.get("BENCH_SYSCALLS_EVENTS", "raw_syscalls:sys_enter"), "-p",
                                         str(proc.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
            time.sleep(0.5)
        fleet.send("go")
        c_go, t_go, s_go = cpu_seconds(proc.pid), time.monotonic(), switches(proc.pid)
        f_go = minor_faults(proc.pid)
        limit = 30 + 4 * n * spacing_ms / 1000
        if perf and os.environ.get("BENCH_PERF_SECONDS"):
            time.sleep(float(os.environ["BENCH_PERF_SECONDS"]))
            perf.send_signal(signal.SIGINT)
            perf.wait(timeout=60)
            perf = None
        done = wait_for(lambda: fleet.stats()[0] >= n, limit, 0.01)
        answered, queries, span, _ = fleet.stats()
        if not done:
            print(f"warning: only {answered} of {n} servers answered within {limit:.0f} s")
        if os.environ.get("BENCH_DUMP"):
            fleet.send("dump " + os.environ["BENCH_DUMP"])
            fleet.proc.stdout.readline()
        time.sleep(0.5)  # the last frame is drawn
        c_end, t_end, s_end = cpu_seconds(proc.pid), time.monotonic(), switches(proc.pid)
        f_end = minor_faults(proc.pid)
        syscalls = None
        if counting:
            counting.send_signal(signal.SIGINT)
            out = counting.communicate(timeout=30)[1]
            if os.environ.get("BENCH_SYSCALLS_EVENTS"):
                print(out, file=sys.stderr)
            syscalls = next((int(line.split(",")[0]) for line in out.splitlines() if "sys_enter" in line), None)
        if perf:
            perf.send_signal(signal.SIGINT)
            perf.wait(timeout=30)
        peak_kb = status_kb(proc.pid, "VmHWM")
        rss_end_kb = status_kb(proc.pid, "VmRSS")

        # BENCH_PERF_EXIT=FILE records the shutdown instead.
        if os.environ.get("BENCH_PERF_EXIT"):
            perf = subprocess.Popen(["perf", "record", "-g", "-q", "-o", os.environ["BENCH_PERF_EXIT"], "-p",
                                     str(proc.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        t_term = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=30)
            term_s = time.monotonic() - t_term
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            term_s = float("nan")
        busy = (c_end - c_go) - idle_rate * (t_end - t_go)
        return {
            "answered": answered, "queries": queries, "span": span,
            "refresh_s": t_end - t_go, "cpu": c_end - c_go, "idle_rate": idle_rate,
            "cpu_per_server": busy / max(answered, 1),
            "peak_kb": peak_kb, "rss_before_kb": rss_before_kb, "rss_end_kb": rss_end_kb,
            "term_s": term_s, "exit": proc.returncode, "switches": s_end - s_go,
            "faults": f_end - f_go, "syscalls": syscalls,
        }
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        xvfb.terminate()
        xvfb.wait(timeout=10)


def run_qstat(fleet, n, scratch):
    hosts = os.path.join(scratch, "qstat-hosts.txt")
    with open(hosts, "w") as f:
        for i in range(n):
            f.write(f"127.1.{1 + i // 250}.{1 + i % 250}:27733\n")
    fleet.send("phase")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    out = subprocess.run(["quakestat", "-default", "etqws", "-f", hosts], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, timeout=300).stdout
    wall = time.monotonic() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    answered = fleet.stats()[0]
    up = sum(1 for line in out.splitlines() if "Fake Server" in line)
    return {"cpu": cpu, "answered": answered, "up": up, "wall": wall, "cpu_per_server": cpu / max(answered, 1)}


def run_floor(bin_dir, fleet, n, spacing_ms):
    # The bare paced loop against the same fleet: what its system calls cost with nothing else done.
    fleet.send("phase")
    out = subprocess.run([os.path.join(bin_dir, "bench_pacedfloor"), str(n), str(spacing_ms)],
                         stdout=subprocess.PIPE, text=True, timeout=120 + 4 * n * spacing_ms / 1000).stdout.split()
    answered, cpu, switched = int(out[0]), float(out[1]), int(out[2])
    span = fleet.stats()[2]
    return {"answered": answered, "cpu_per_server": cpu / max(answered, 1), "span": span,
            "switches": switched / max(answered, 1)}


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    bin_dir, n, spacing_ms = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    scratch = tempfile.mkdtemp(prefix="veskarn-bench-")
    fleet = Fleet(os.path.join(bin_dir, "bench_fakefleet"), n)
    try:
        p = run_program(bin_dir, fleet, n, spacing_ms, scratch)
        q = run_qstat(fleet, n, scratch)
        floor = run_floor(bin_dir, fleet, n, spacing_ms)
    finally:
        fleet.close()
    pacing = p["span"] / ((n - 1) * spacing_ms / 1000) if n > 1 and spacing_ms > 0 else float("nan")
    growth = (p["peak_kb"] - p["rss_before_kb"]) * 1024 / max(n, 1)
    print(f"servers {n}, spacing {spacing_ms} ms, answer {ANSWER_BYTES} bytes")
    print(f"program: {p['answered']} answered ({p['queries']} queries) in {p['refresh_s']:.2f} s, "
          f"CPU {p['cpu']:.3f} s, idle {p['idle_rate'] * 1000:.3f} ms/s")
    print(f"  CPU per answered server (idle subtracted): {p['cpu_per_server'] * 1e6:.1f} us")
    print(f"  context switches per answered server: {p['switches'] / max(p['answered'], 1):.2f}")
    print(f"  page faults per answered server: {p['faults'] / max(p['answered'], 1):.2f}")
    if p["syscalls"] is not None:
        print(f"  system calls per answered server: {p['syscalls'] / max(p['answered'], 1):.2f}")
    print(f"  pacing ratio: {pacing:.4f} (first queries span {p['span']:.3f} s)")
    print(f"  peak RSS: {p['peak_kb'] / 1024:.1f} MB (before the list {p['rss_before_kb'] / 1024:.1f} MB, "
          f"growth {growth:.0f} bytes per server; at the end {p['rss_end_kb'] / 1024:.1f} MB)")
    print(f"  SIGTERM to exit: {p['term_s']:.3f} s (exit status {p['exit']})")
    print(f"quakestat -etqws: {q['answered']} answered, {q['up']} shown up, in {q['wall']:.2f} s, "
          f"CPU {q['cpu']:.3f} s, {q['cpu_per_server'] * 1e6:.1f} us per server")
    ratio = q["cpu_per_server"] / p["cpu_per_server"] if p["cpu_per_server"] > 0 else float("inf")
    print(f"ratio QStat / program CPU per server: {ratio:.2f}")
    print(f"floor, a bare paced loop (timer, sendto, poll, recvfrom) on the same fleet: {floor['answered']} "
          f"answered, {floor['cpu_per_server'] * 1e6:.1f} us per server; program / floor: "
          f"{p['cpu_per_server'] / max(floor['cpu_per_server'], 1e-9):.2f}")
    print(f"  its context switches per answered server: {floor['switches']:.2f}")
    if n > 1 and spacing_ms > 0:
        print(f"  its pacing ratio: {floor['span'] / ((n - 1) * spacing_ms / 1000):.4f}")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
