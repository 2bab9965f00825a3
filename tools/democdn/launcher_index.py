"""The launcher index of the demo CDN and the animated background it names.

write_launcher_index(out, origin) draws the animation (frames at 1280x760 and a slogan
picture, with ImageMagick), packs it into <md5>.zip-style archive under the CDN folder,
and writes the launcher index at /pcstarter/prod/starter/<appId>/<gameId>/index.json
with the animation switched on. The default release is the launcher's own version, so
no update is offered.
"""

import concurrent.futures
import hashlib
import json
import math
import os
import shutil
import subprocess
import tempfile
import zipfile

LAUNCHER_VERSION = "1.4.2.0"
FRAME_SIZE = (1280, 760)
FRAME_RATE = 25
DURATION = 4
ANIMATION_DIR = "launcher/animate"
INSTALLER = "launcher/%s/VYInstall_tavi_setup.exe" % LAUNCHER_VERSION


def index_path(www, app_id, game_id):
    return os.path.join(www, "pcstarter", "prod", "starter", app_id, game_id, "index.json")


def frame_command(number, frames, path):
    """ImageMagick drawing of frame number: a dusk sky whose sun rises and sets over hills."""
    width, height = FRAME_SIZE
    t = (number - 1) / frames
    sun_x = int(width * (0.15 + 0.7 * t))
    sun_y = int(height * (0.55 - 0.3 * math.sin(math.pi * t)))
    hills = ["0,%d" % height]
    for x in range(0, width + 1, 40):
        y = height * 0.74 + 38 * math.sin(x / 150.0 + 2 * math.pi * t) + 18 * math.sin(x / 53.0)
        hills.append("%d,%d" % (x, int(y)))
    hills.append("%d,%d" % (width, height))
    return ["convert", "-size", "%dx%d" % FRAME_SIZE, "gradient:#0b1d33-#7a3a46",
            "-fill", "#f2b552", "-draw", "circle %d,%d %d,%d" % (sun_x, sun_y, sun_x + 54, sun_y),
            "-fill", "#141426", "-draw", "polygon " + " ".join(hills),
            "-attenuate", "0.25", "+noise", "Gaussian",
            "-quality", "85", path]


def slogan_command(path):
    return ["convert", "-size", "372x120", "xc:none", "-fill", "#f2b552", "-stroke", "#3a1a10",
            "-strokewidth", "2", "-pointsize", "44", "-gravity", "center",
            "-annotate", "+0+0", "Rise over Ashmoor", path]


def draw_animation(folder, frames=FRAME_RATE * DURATION):
    commands = [slogan_command(os.path.join(folder, "slogan.png"))]
    commands += [frame_command(n, frames, os.path.join(folder, "home_%d.jpg" % n)) for n in range(1, frames + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for result in pool.map(lambda c: subprocess.run(c, check=False), commands):
            if result.returncode != 0:
                raise RuntimeError("ImageMagick failed: %s" % " ".join(result.args))
    return ["slogan.png"] + ["home_%d.jpg" % n for n in range(1, frames + 1)]


def build_archive(www):
    """Draws and packs the animation once; returns (url, md5)."""
    target_dir = os.path.join(www, "cdn", ANIMATION_DIR)
    os.makedirs(target_dir, exist_ok=True)
    existing = [name for name in os.listdir(target_dir) if name.endswith(".zip")]
    if existing:
        name = existing[0]
        with open(os.path.join(target_dir, name), "rb") as f:
            return "%s/%s" % (ANIMATION_DIR, name), hashlib.md5(f.read()).hexdigest()
    work = tempfile.mkdtemp(prefix="vy-animation-")
    try:
        names = draw_animation(work)
        archive = os.path.join(work, "animation.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
            for name in names:
                z.write(os.path.join(work, name), name)
        with open(archive, "rb") as f:
            md5 = hashlib.md5(f.read()).hexdigest()
        shutil.move(archive, os.path.join(target_dir, "%s.zip" % md5))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return "%s/%s.zip" % (ANIMATION_DIR, md5), md5


def installer_entry(www):
    """A stand-in installer for the launcher's own version (never offered: not newer)."""
    path = os.path.join(www, "cdn", INSTALLER)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(b"demo launcher installer %s\n" % LAUNCHER_VERSION.encode())
    with open(path, "rb") as f:
        data = f.read()
    return hashlib.md5(data).hexdigest(), len(data)


def write_launcher_index(out, origin, app_id, game_id):
    www = os.path.join(out, "www")
    origin = origin.rstrip("/")
    url, md5 = build_archive(www)
    installer_md5, installer_size = installer_entry(www)
    index = {
        "default": {
            "version": LAUNCHER_VERSION,
            "installer": INSTALLER,
            "installerMD5": installer_md5,
            "installerSize": installer_size,
            "changelog": {"zh-Hans": "演示启动器", "zh-Hant": "演示啟動器", "en": "Demo launcher", "ja": "デモ"},
            "cdnList": [
                {"url": origin + "/cdn-fast/", "P": 1, "K1": 1, "K2": 1},
                {"url": origin + "/cdn-slow/", "P": 1, "K1": 1, "K2": 1},
            ],
        },
        "crashInitSwitch": 0,
        "animateBgSwitch": 1,
        "animateBackground": {"url": url, "md5": md5, "frameRate": FRAME_RATE, "durationInSecond": DURATION},
        "resourcesGray": {"grayUrl": "", "graySwitch": 0},
    }
    path = index_path(www, app_id, game_id)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(index, f, ensure_ascii=False, separators=(",", ":"))
    for folder, _, names in os.walk(www):
        os.chmod(folder, 0o755)
        for name in names:
            os.chmod(os.path.join(folder, name), 0o644)
    print("launcher index: %s/pcstarter/prod/starter/%s/%s/index.json (animation %s)" % (origin, app_id, game_id, url))
