#!/usr/bin/env python3
"""The launcher against a CDN whose every file download never ends, run under an X server.

    measure.py <launcher bin folder> <demo CDN folder> <seconds> <work folder> [--normal PREFIX]...

Starts bench/endless/server.py on the demo CDN's files, writes the demo's documents
for its address, starts a copy of the launcher pointed at it (fresh folders and home)
and watches it for <seconds>: the disk use of its folders, its resident memory, and
how long its window's thread takes to answer a second start's activation through the
single-instance socket (probed every 2 s). The launcher may write no file past 2 GiB
(a guard for the machine should a cap be lost).
"""
import os
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
LAUNCHER = "VYInstall_tavi.exe"
CLOSED_PORT = "http://127.0.0.1:1"
FILE_GUARD_BYTES = 2 << 30
MIB = 1024.0 * 1024.0


def allocated_bytes(folder):
    total = 0
    for base, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.lstat(os.path.join(base, name)).st_blocks * 512
            except OSError:
                pass
    return total


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def probe_activation(runtime_dir):
    """Seconds from sending "activate" to the launcher closing the connection."""
    names = [n for n in os.listdir(runtime_dir) if n.startswith("vy-")]
    if not names:
        return None
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.settimeout(30)
    started = time.monotonic()
    try:
        client.connect(os.path.join(runtime_dir, names[0]))
        client.sendall(b"activate\n")
        while client.recv(64):
            pass
    except OSError:
        return None
    finally:
        client.close()
    return time.monotonic() - started


def start_server(www, work, normal):
    port_file = os.path.join(work, "server.port")
    args = [sys.executable, os.path.join(HERE, "server.py"), www, port_file]
    for prefix in normal:
        args += ["--normal", prefix]
    server = subprocess.Popen(args)
    for _ in range(100):
        if os.path.exists(port_file):
            with open(port_file) as f:
                return server, int(f.read()), port_file
        time.sleep(0.05)
    server.kill()
    sys.exit("the endless server did not start")


def prepare_launcher(bin_folder, folder, origin):
    shutil.copytree(bin_folder, folder, symlinks=True,
                    ignore=shutil.ignore_patterns("vy_game_cache", "VYLauncher.ini"))
    with open(os.path.join(folder, "VYLauncher.ini"), "w") as f:
        f.write("[hosts]\nprimary_cdn=%s\nsecondary_cdn=%s\nweb_cdn=%s\nofficial_site=%s\n"
                "[report]\nreceiver=%s\n[appsflyer]\nbase_url=%s\n[launcher]\nsingle_instance_key=vybench-endless\n"
                % (origin, origin, origin, CLOSED_PORT, CLOSED_PORT, CLOSED_PORT))
    os.makedirs(os.path.join(folder, "vy_game_cache"))
    with open(os.path.join(folder, "vy_game_cache", "VYConfig.json"), "w") as f:
        f.write('{"game": "%s/pcstarter/prod/game/V143/4/index.json", "gameId": "V143", "appId": "4", '
                '"speed_time_msec": 5000}\n' % origin)


def environment(home, runtime):
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": home + "/.config", "XDG_DATA_HOME": home + "/.local/share",
                "XDG_CACHE_HOME": home + "/.cache", "XDG_RUNTIME_DIR": runtime, "TZ": "UTC",
                "LANG": "C.UTF-8", "no_proxy": "*", "http_proxy": "", "https_proxy": ""})
    env.pop("QT_QPA_PLATFORM", None)
    return env


def guard_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_GUARD_BYTES, FILE_GUARD_BYTES))


def folders_of(launcher, home):
    data = os.path.join(home, ".local", "share")
    return [("installer cache and animation (vy_game_cache)", os.path.join(launcher, "vy_game_cache")),
            ("banner pictures and icons (images)", data),
            ("everything of the launcher", None)]


def main():
    bin_folder, democdn, seconds, work = sys.argv[1:5]
    rest = sys.argv[5:]
    normal = [rest[i + 1] for i in range(len(rest) - 1) if rest[i] == "--normal"]
    seconds = float(seconds)
    server, port, port_file = start_server(os.path.join(democdn, "www"), work, normal)
    origin = "http://127.0.0.1:%d" % port
    launcher = os.path.join(work, "launcher")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    try:
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "democdn", "democdn.py"), "config",
                        "--out", democdn, "--origin", origin], check=True, stdout=subprocess.DEVNULL)
        prepare_launcher(bin_folder, launcher, origin)
        baseline = allocated_bytes(launcher)
        process = subprocess.Popen([os.path.join(launcher, LAUNCHER)], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=environment(home, runtime), cwd=launcher,
                                   preexec_fn=guard_file_size)
        print("launcher %d against %s (every download endless%s) for %.0f s"
              % (process.pid, origin, ", but " + " ".join(normal) if normal else "", seconds), flush=True)
        samples, probes = [], []
        started = time.monotonic()
        next_probe = started + 2.0
        while time.monotonic() - started < seconds:
            if process.poll() is not None:
                sys.exit("the launcher ended (code %s) after %.1f s" % (process.returncode,
                                                                      time.monotonic() - started))
            cache = allocated_bytes(os.path.join(launcher, "vy_game_cache"))
            data = allocated_bytes(os.path.join(home, ".local", "share"))
            whole = allocated_bytes(launcher) - baseline + allocated_bytes(home)
            samples.append((time.monotonic() - started, rss_kib(process.pid), cache, data, whole))
            if time.monotonic() >= next_probe:
                answer = probe_activation(runtime)
                probes.append(answer)
                next_probe = time.monotonic() + 2.0
            time.sleep(0.25)
        os.kill(server.pid, signal.SIGUSR1)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        time.sleep(0.5)
        report(samples, probes, port_file)
    finally:
        server.terminate()
        server.wait()


def report(samples, probes, port_file):
    def at(moment):
        return min(samples, key=lambda s: abs(s[0] - moment))

    end = samples[-1]
    for column, name in ((2, "vy_game_cache (installer cache, animation)"),
                         (3, "XDG data (banner pictures, icons, logs)"), (4, "all the launcher's folders")):
        print("disk %-45s peak %8.2f MiB, final %8.2f MiB" % (name, max(s[column] for s in samples) / MIB,
                                                               end[column] / MIB))
    print("memory (RSS) at 10 s %.1f MiB, 30 s %.1f MiB, end %.1f MiB; peak %.1f MiB; end - 10 s: %+.1f MiB"
          % (at(10)[1] / 1024.0, at(30)[1] / 1024.0, end[1] / 1024.0, max(s[1] for s in samples) / 1024.0,
             (end[1] - at(10)[1]) / 1024.0))
    answered = [p for p in probes if p is not None]
    if answered:
        print("activation answered %d of %d probes: median %.1f ms, max %.1f ms"
              % (len(answered), len(probes), statistics.median(answered) * 1000, max(answered) * 1000))
    else:
        print("activation answered none of %d probes" % len(probes))
    try:
        with open(port_file + ".stats") as f:
            print("server: " + f.read().strip())
    except OSError:
        pass


if __name__ == "__main__":
    main()
