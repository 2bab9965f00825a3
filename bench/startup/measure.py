#!/usr/bin/env python3
"""Start-up of the launcher against a bare Qt window, run under an X server.

    measure.py <launcher bin folder> <bare window program> <rounds> <idle seconds> <work folder>

Each round starts the bare window and then the launcher, each from a fresh folder and
home, and times from just before the start to the window's first frame: the bare
program prints it, the launcher logs "first frame" (its log line carries the time).
After the launcher's first frame it reads the CPU of the process (and of each thread)
over <idle seconds>. The launcher's hosts point at a closed port on 127.0.0.1.
Prints one "round" line per round and a "result" line with the medians.
"""
import datetime
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

CLOSED_PORT = "http://127.0.0.1:1"
LAUNCHER = "VYInstall_tavi.exe"
TICKS = os.sysconf("SC_CLK_TCK")
TIMEOUT_S = 60


def launcher_ini():
    hosts = ["hosts/primary_cdn", "hosts/secondary_cdn", "hosts/web_cdn", "hosts/official_site",
             "hosts/chinese_site", "report/receiver", "appsflyer/base_url"]
    sections = {}
    for key in hosts:
        section, name = key.split("/")
        sections.setdefault(section, []).append("%s=%s" % (name, CLOSED_PORT))
    sections.setdefault("launcher", []).append("single_instance_key=vybench-startup")
    return "".join("[%s]\n%s\n" % (s, "\n".join(lines)) for s, lines in sections.items())


def environment(home):
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": home + "/.config", "XDG_DATA_HOME": home + "/.local/share",
                "XDG_CACHE_HOME": home + "/.cache", "TZ": "UTC", "LANG": "C.UTF-8",
                "no_proxy": "*", "http_proxy": "", "https_proxy": ""})
    env.pop("QT_QPA_PLATFORM", None)
    return env


def cpu_seconds(pid, task=None):
    path = "/proc/%d/task/%d/stat" % (pid, task) if task else "/proc/%d/stat" % pid
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def thread_cpu(pid):
    result = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                name = f.read().strip()
            result[(int(task), name)] = cpu_seconds(pid, int(task))
        except OSError:
            pass
    return result


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_for(found, process, what):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        value = found()
        if value is not None:
            return value
        if process.poll() is not None:
            sys.exit("%s ended (code %s) before its first frame" % (what, process.returncode))
        time.sleep(0.005)
    sys.exit("%s showed no first frame within %d s" % (what, TIMEOUT_S))


def idle_cpu(pid, seconds):
    """CPU seconds per wall second of the process over seconds, and the busiest threads."""
    threads_before = thread_cpu(pid)
    before = cpu_seconds(pid)
    wall = time.monotonic()
    time.sleep(seconds)
    after = cpu_seconds(pid)
    elapsed = time.monotonic() - wall
    threads_after = thread_cpu(pid)
    busy = sorted(((threads_after[t] - threads_before.get(t, 0), t[1]) for t in threads_after), reverse=True)
    top = ", ".join("%s %.3f s" % (name, used) for used, name in busy[:4] if used > 0)
    return (after - before) / elapsed, len(threads_after), top


def run_bare(program, home, idle_seconds):
    started = time.time()
    process = subprocess.Popen([program], stdout=subprocess.PIPE, env=environment(home), text=True)
    try:
        line = wait_for(lambda: process.stdout.readline() or None, process, "the bare window")
        first = int(line.split()[-1]) / 1000.0
        cpu = idle_cpu(process.pid, idle_seconds)[0] if idle_seconds else 0.0
        return first - started, cpu
    finally:
        stop(process)


def first_frame_time(log_folder):
    if not os.path.isdir(log_folder):
        return None
    for day in os.listdir(log_folder):
        for name in os.listdir(os.path.join(log_folder, day)):
            with open(os.path.join(log_folder, day, name), errors="replace") as f:
                for line in f:
                    if "] first frame" in line:
                        stamp = line.split("][")[1]
                        moment = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S:%f")
                        return moment.replace(tzinfo=datetime.timezone.utc).timestamp()
    return None


def run_launcher(bin_folder, folder, home, idle_seconds):
    shutil.copytree(bin_folder, folder, symlinks=True,
                    ignore=shutil.ignore_patterns("vy_game_cache", "VYLauncher.ini"))
    with open(os.path.join(folder, "VYLauncher.ini"), "w") as f:
        f.write(launcher_ini())
    log_folder = os.path.join(folder, "vy_game_cache", "log")
    started = time.time()
    process = subprocess.Popen([os.path.join(folder, LAUNCHER)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=environment(home), cwd=folder)
    try:
        first = wait_for(lambda: first_frame_time(log_folder), process, "the launcher")
        # Idle from one second after the first frame: start-up work still queued then is
        # part of the start, not of idling.
        time.sleep(max(0.0, first + 1.0 - time.time()))
        cpu, threads, top = idle_cpu(process.pid, idle_seconds)
        return first - started, cpu, threads, top
    finally:
        stop(process)


def main():
    bin_folder, bare, rounds, idle_seconds, work = sys.argv[1:6]
    rounds, idle_seconds = int(rounds), float(idle_seconds)
    bare_times, launcher_times, idle, bare_idle = [], [], [], []
    for n in range(1, rounds + 1):
        round_folder = os.path.join(work, "round%d" % n)
        os.makedirs(round_folder + "/home-bare")
        os.makedirs(round_folder + "/home-launcher")
        # The bare window's idle CPU once, as the floor of what a Qt window costs.
        bare_time, bare_cpu = run_bare(bare, round_folder + "/home-bare", idle_seconds if n == 1 else 0)
        launcher_time, cpu, threads, top = run_launcher(bin_folder, round_folder + "/launcher",
                                                        round_folder + "/home-launcher", idle_seconds)
        bare_times.append(bare_time)
        launcher_times.append(launcher_time)
        idle.append(cpu)
        if n == 1:
            bare_idle.append(bare_cpu)
        print("round %d: first frame bare %.0f ms, launcher %.0f ms (%.2fx); launcher idle %.4f cpu s/s, "
              "%d threads; busiest: %s" % (n, bare_time * 1000, launcher_time * 1000, launcher_time / bare_time,
                                           cpu, threads, top or "none"), flush=True)
        shutil.rmtree(round_folder, ignore_errors=True)
    bare_median = statistics.median(bare_times)
    launcher_median = statistics.median(launcher_times)
    print("first frame: bare window %.0f ms, launcher %.0f ms (medians of %d), ratio %.2fx (aim <= 1.5x)"
          % (bare_median * 1000, launcher_median * 1000, rounds, launcher_median / bare_median))
    print("idle cpu over %.0f s: launcher %.4f s/s (median), bare window %.4f s/s"
          % (idle_seconds, statistics.median(idle), bare_idle[0]))
    print("result %.1f %.1f %.3f %.5f %.5f" % (bare_median * 1000, launcher_median * 1000,
                                             launcher_median / bare_median, statistics.median(idle), bare_idle[0]))


if __name__ == "__main__":
    main()
