"""The launcher index of the demo CDN and the animated background it names.

write_launcher_index(out, origin) draws the animation (frames at 1280x760 and a slogan
picture, with ImageMagick), packs it into <md5>.zip-style archive under the CDN folder,
and writes the launcher index at /pcstarter/prod/starter/<appId>/<gameId>/index.json
with the animation switched on. The default release is the launcher's own version, so
no forced update is offered; the optional release (OPTIONAL_VERSION) is newer and its
installer is the demo installer (tools/demoinstaller), so the launcher offers it and
the user may decline. The gray installer list at GRAY_PATH offers a newer optional
release (GRAY_VERSION, the same demo installer) to every device; the index asks for it
only when written with gray=True.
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
OPTIONAL_VERSION = "1.4.3.0"
GRAY_VERSION = "1.4.4.0"
ANIMATION_DIR = "launcher/animate"
INSTALLER_NAME = "VYInstall_tavi_setup.exe"
DEMO_INSTALLER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demoinstaller",
                              "demo-installer.sh")
GRAY_PATH = "pcstarter/prod/starter/%s/%s/gray_installer.json"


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


# ImageMagick's default face comes from a package a fresh machine need not have.
SLOGAN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# The slogan's size in points: "Rise over Ashmoor" is about 340 px wide then, within the
# 372 px picture the logo column shows.
SLOGAN_POINTS = 32


def slogan_command(path):
    return ["convert", "-size", "372x120", "xc:none", "-font", SLOGAN_FONT, "-fill", "#f2b552", "-stroke", "#3a1a10",
            "-strokewidth", "2", "-pointsize", str(SLOGAN_POINTS), "-gravity", "center",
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


def installer_path(version):
    return "launcher/%s/%s" % (version, INSTALLER_NAME)


def installer_entry(www, version, data):
    """Serves data as the installer of version; returns (CDN path, md5, size)."""
    relative = installer_path(version)
    path = os.path.join(www, "cdn", relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return relative, hashlib.md5(data).hexdigest(), len(data)


def release(www, version, data, changelog, cdn_list):
    installer, md5, size = installer_entry(www, version, data)
    return {
        "version": version,
        "installer": installer,
        "installerMD5": md5,
        "installerSize": size,
        "changelog": changelog,
        "cdnList": cdn_list,
    }


def changelog(version, zh_hans, zh_hant, en, ja):
    return {"zh-Hans": zh_hans % version, "zh-Hant": zh_hant % version, "en": en % version, "ja": ja % version}


def write_json(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, separators=(",", ":"))


def write_launcher_index(out, origin, app_id, game_id, gray=False):
    www = os.path.join(out, "www")
    origin = origin.rstrip("/")
    url, md5 = build_archive(www)
    with open(DEMO_INSTALLER, "rb") as f:
        demo_installer = f.read()
    cdn_list = [
        {"url": origin + "/cdn-fast/", "P": 1, "K1": 1, "K2": 1},
        {"url": origin + "/cdn-slow/", "P": 1, "K1": 1, "K2": 1},
    ]
    default = release(www, LAUNCHER_VERSION, b"demo launcher installer %s\n" % LAUNCHER_VERSION.encode(),
                      changelog(LAUNCHER_VERSION, "演示启动器 %s", "演示啟動器 %s", "Demo launcher %s", "デモ %s"),
                      cdn_list)
    optional = release(www, OPTIONAL_VERSION, demo_installer,
                       changelog(OPTIONAL_VERSION,
                                 "启动器 %s\n- 新闻与横幅更快显示\n- 下载更稳定",
                                 "啟動器 %s\n- 新聞與橫幅更快顯示\n- 下載更穩定",
                                 "Launcher %s\n- News and banners show sooner\n- Steadier downloads",
                                 "ランチャー %s"),
                       cdn_list)
    gray_url = "%s/%s" % (origin, GRAY_PATH % (app_id, game_id))
    index = {
        "default": default,
        "optional": optional,
        "crashInitSwitch": 0,
        "animateBgSwitch": 1,
        "animateBackground": {"url": url, "md5": md5, "frameRate": FRAME_RATE, "durationInSecond": DURATION},
        "resourcesGray": {"grayUrl": gray_url, "graySwitch": 1 if gray else 0},
    }
    write_json(index_path(www, app_id, game_id), index)

    # The gray list: code 0 (this device takes part) and the index as it applies to
    # the devices of the gray release, whose optional release is newer still.
    gray_data = {key: value for key, value in index.items() if key != "resourcesGray"}
    gray_data["optional"] = release(www, GRAY_VERSION, demo_installer,
                                    changelog(GRAY_VERSION, "启动器 %s（灰度测试）", "啟動器 %s（灰度測試）",
                                              "Launcher %s (gray release)", "ランチャー %s"),
                                    cdn_list)
    write_json(os.path.join(www, GRAY_PATH % (app_id, game_id)), {"code": 0, "data": gray_data})

    for folder, _, names in os.walk(www):
        os.chmod(folder, 0o755)
        for name in names:
            os.chmod(os.path.join(folder, name), 0o644)
    print("launcher index: %s/pcstarter/prod/starter/%s/%s/index.json (animation %s, optional release %s, gray %s)"
          % (origin, app_id, game_id, url, OPTIONAL_VERSION, "on" if gray else "off"))
