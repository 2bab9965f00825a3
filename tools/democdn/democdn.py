#!/usr/bin/env python3
"""Builds the files of the demo CDN (see democdn.sh, which serves them).

generate: a sample game below OUT/www: its files, the file list and the game
          configuration at the path the launcher asks for.
config:   (re)writes the game configuration, the news document, the top bar's
          issue-tracking and social documents and the launcher index (with its
          animated background, two launcher releases and the gray installer
          list) for the address the server listens on.
"""

import argparse
import hashlib
import json
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import zlib

import qrcode
from launcher_index import write_launcher_index

GAME_ID = "V143"
APP_ID = "4"
CHUNK = 1 << 20
META_NAME = "democdn.json"


def config_path(www, game_id, app_id):
    return os.path.join(www, "pcstarter", "prod", "game", game_id, app_id, "index.json")


def sample_layout(size, block_max, sample_num):
    """The blocks the launcher's sampled hash reads: (length, count, distance), or None."""
    if not sample_num > 0.0 or not math.isfinite(sample_num):
        return None
    # Same double arithmetic as the launcher: the size times the reciprocal.
    sampled_span = int(float(size) * (1.0 / sample_num))
    length = float(sampled_span) / sample_num
    block_length = int(length)
    if block_length <= 0:
        block_length = sampled_span
    if block_length > block_max:
        block_length = block_max
    if sampled_span <= 0 or block_length <= 0:
        return None
    count = math.ceil(float(sampled_span) / float(block_length))
    return block_length, count, size // count


def sample_hash(path, size, whole_md5, block_max, sample_num):
    if size <= block_max:
        return whole_md5
    digest = hashlib.md5()
    layout = sample_layout(size, block_max, sample_num)
    if layout is None:
        return digest.hexdigest()
    length, count, distance = layout
    with open(path, "rb") as f:
        for i in range(count):
            f.seek(i * distance)
            digest.update(f.read(length))
    return digest.hexdigest()


def spread(total, count, rng):
    """count sizes that add up to total, each within about half to one and a half of the mean."""
    if count <= 0:
        return []
    weights = [rng.uniform(0.5, 1.5) for _ in range(count)]
    scale = total / sum(weights)
    sizes = [max(1, int(w * scale)) for w in weights]
    sizes[-1] = max(1, sizes[-1] + total - sum(sizes))
    return sizes


def plan_files(file_count, total_bytes, rng):
    """(dest, size) of the generated files; the demo program and two special files come on top."""
    count = max(3, file_count - 3)
    large = max(1, count // 50)
    medium = max(1, count // 5)
    small = max(1, count - large - medium)
    budget = max(count, total_bytes)
    plan = []
    for i, size in enumerate(spread(budget * 60 // 100, large, rng)):
        plan.append(("Data/Paks/pak_%03d.pak" % i, size))
    for i, size in enumerate(spread(budget * 30 // 100, medium, rng)):
        plan.append(("Data/Textures/set_%d/tex_%03d.bin" % (i % 4, i), size))
    rest = budget - sum(size for _, size in plan)
    for i, size in enumerate(spread(rest, small, rng)):
        plan.append(("Data/Scripts/mod_%d/script_%03d.lua" % (i % 8, i), size))
    return plan


def write_generated(path, size, seed):
    """Writes size bytes of a pattern that depends on seed; returns the MD5 text."""
    rng = random.Random(seed)
    digest = hashlib.md5()
    with open(path, "wb") as f:
        left = size
        while left > 0:
            piece = rng.randbytes(min(CHUNK, left))
            f.write(piece)
            digest.update(piece)
            left -= len(piece)
    return digest.hexdigest()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return hashlib.md5(data).hexdigest()


def make_parent(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)


def generate(args):
    out = os.path.abspath(args.out)
    www = os.path.join(out, "www")
    if os.path.isdir(www):
        shutil.rmtree(www)
    version_dir = "game/%s/%s/" % (args.game_id, args.version)
    res_dir = os.path.join(www, "cdn", version_dir, "res")
    rng = random.Random(args.seed)

    entries = []

    def add(dest, path, size, md5):
        entries.append({
            "dest": dest,
            "md5": md5,
            "size": size,
            "sampleHash": sample_hash(path, size, md5, args.sample_block, float(args.sample_num)),
        })

    with open(args.hlx, "rb") as f:
        program = f.read()
    specials = [
        ("HLX.exe", program),
        ("Config/.settings", b"quality=high\nfullscreen=0\n"),
        ("Data/Empty/placeholder.txt", b""),
    ]
    # The large files come first: the CDN trial measures each CDN on the next pending
    # file, and a file too small to last through the trial says little about its speed.
    for index, (dest, size) in enumerate(plan_files(args.files, args.total_bytes, rng)):
        path = os.path.join(res_dir, dest)
        make_parent(path)
        add(dest, path, size, write_generated(path, size, args.seed * 1000003 + index))

    for dest, data in specials:
        path = os.path.join(res_dir, dest)
        make_parent(path)
        add(dest, path, len(data), write_bytes(path, data))

    file_list = {
        "resource": entries,
        "sampleHashInfo": {"sampleNum": args.sample_num, "sampleBlockMaxSize": args.sample_block},
    }
    list_path = os.path.join(www, "cdn", version_dir, "files.json")
    with open(list_path, "w", encoding="utf-8") as f:
        json.dump(file_list, f, separators=(",", ":"))

    meta = {
        "gameId": args.game_id,
        "appId": args.app_id,
        "version": args.version,
        "resources": version_dir + "files.json",
        "resourcesBasePath": version_dir + "res/",
        "fileCount": len(entries),
        "totalBytes": sum(e["size"] for e in entries),
    }
    with open(os.path.join(out, META_NAME), "w", encoding="utf-8") as f:
        json.dump(meta, f, indent=2)
    # The server's workers may run as another user: everything must be readable.
    for folder, _, names in os.walk(www):
        os.chmod(folder, 0o755)
        for name in names:
            os.chmod(os.path.join(folder, name), 0o644)
    if args.origin:
        write_config(out, args.origin)
        write_news(out, args.origin)
        write_strips(out, args.origin)
        write_launcher_index(out, args.origin, args.app_id, args.game_id)
    print("generated %d files, %d bytes, version %s, in %s"
          % (meta["fileCount"], meta["totalBytes"], args.version, www))


def write_config(out, origin):
    with open(os.path.join(out, META_NAME), encoding="utf-8") as f:
        meta = json.load(f)
    origin = origin.rstrip("/")
    config = {
        "default": {
            "resourcesBasePath": meta["resourcesBasePath"],
            "version": meta["version"],
            "changelog": {
                "zh-Hans": "演示版本 %s" % meta["version"],
                "zh-Hant": "演示版本 %s" % meta["version"],
                "en": "Demo build %s" % meta["version"],
            },
            "resources": meta["resources"],
            # The first address is throttled by the server: the CDN trial picks the second.
            "cdnList": [
                {"url": origin + "/cdn-slow/", "P": 1, "K1": 1, "K2": 1},
                {"url": origin + "/cdn-fast/", "P": 1, "K1": 1, "K2": 1},
            ],
            "sampleHashSwitch": 1,
            "resourcesExcludePath": [],
            "resourcesExcludePathNeedUpdate": [],
        },
        "hashCacheCheckAccSwitch": 1,
    }
    path = config_path(os.path.join(out, "www"), meta["gameId"], meta["appId"])
    make_parent(path)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(config, f, ensure_ascii=False, separators=(",", ":"))
    os.chmod(path, 0o644)
    for folder in (os.path.dirname(path), os.path.join(out, "www", "pcstarter")):
        os.chmod(folder, 0o755)
    print("configuration: %s%s" % (origin, "/pcstarter/prod/game/%s/%s/index.json" % (meta["gameId"], meta["appId"])))


NEWS_PATH = "qmwwebsite/website2.0/json/G167/MainMenu.json"
NEWS_CATEGORIES = [(1, "News"), (2, "Events"), (3, "Updates"), (4, "Guides")]
NEWS_ARTICLES = [
    (1, "Season of the Ashen Tide begins", "2026-12-14 10:00:00"),
    (1, "Server maintenance on Thursday", "2026-12-10 08:00:00"),
    (1, "Community art contest winners", "2026-12-02 12:00:00"),
    (2, "Winter festival: lanterns over Ashmoor", "2026-12-16 09:00:00"),
    (2, "Double experience weekend", "2026-12-11 18:00:00"),
    (2, "Guild tournament sign-ups open", "2026-11-28 10:00:00"),
    (3, "Patch 1.0.4 notes", "2026-12-15 06:00:00"),
    (3, "Launcher 1.4.2 released", "2026-12-08 06:00:00"),
    (3, "Balance changes for the Warden class", "2026-11-30 06:00:00"),
    (3, "Known issues and fixes", "2026-11-21 06:00:00"),
    (2, "Starfall night raid returns", "2026-11-19 20:00:00"),
    (1, "Developer letter: the road ahead", "2026-11-15 12:00:00"),
]
# Guides (4) has no articles: its tab shows an empty list.
BANNER_COLOURS = [((18, 52, 86), (214, 140, 48)), ((40, 20, 70), (60, 170, 160)), ((70, 24, 24), (230, 200, 90))]
BANNER_SIZE = (454, 240)


def png_bytes(width, height, pixel):
    """An RGB PNG whose pixel(x, y) gives an (r, g, b) tuple."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def banner_picture(number):
    """A gradient with a sun and hills, different for each banner."""
    width, height = BANNER_SIZE
    (r0, g0, b0), (r1, g1, b1) = BANNER_COLOURS[number % len(BANNER_COLOURS)]
    sun_x, sun_y, sun_r = width * (0.3 + 0.2 * number), height * 0.42, 34 + 8 * number

    def pixel(x, y):
        t = y / (height - 1)
        colour = [int(a + (b - a) * t) for a, b in ((r0, r1), (g0, g1), (b0, b1))]
        if (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r ** 2:
            colour = [min(255, c + 90) for c in colour]
        hill = height * (0.72 + 0.08 * math.sin(x / (40.0 + 15 * number) + number))
        if y > hill:
            colour = [c // 3 for c in colour]
        return colour

    return png_bytes(width, height, pixel)


def write_news(out, origin):
    """The home news document with its three banner pictures."""
    www = os.path.join(out, "www")
    banner_dir = os.path.join(www, "news", "banners")
    os.makedirs(banner_dir, exist_ok=True)
    pictures = []
    for number in range(3):
        name = "banner%d.png" % (number + 1)
        path = os.path.join(banner_dir, name)
        if not os.path.exists(path):
            write_bytes(path, banner_picture(number))
        pictures.append({
            "pictureType": 8,
            "clickUrl": "https://www.trevanis-ashmoor.example/news/%d" % (900 + number),
            "imgUrl": "%s/news/banners/%s" % (origin, name),
            "gameId": 167,
        })
    # Other picture types are not banners of the launcher.
    pictures.insert(1, {"pictureType": 3, "clickUrl": "", "imgUrl": origin + "/news/banners/banner1.png", "gameId": 167})
    news = {
        "picture": pictures,
        "articleType": [{"contentLabel": label, "contentId": cid} for cid, label in NEWS_CATEGORIES],
        "article": [{"articleTitle": title, "startTime": start, "articleId": 100 + i, "articleType": cid}
                    for i, (cid, title, start) in enumerate(NEWS_ARTICLES)],
    }
    path = os.path.join(www, NEWS_PATH)
    make_parent(path)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(news, f, ensure_ascii=False, indent=1)
    for folder, _, names in os.walk(www):
        os.chmod(folder, 0o755)
        for name in names:
            os.chmod(os.path.join(folder, name), 0o644)
    print("news: %s/%s" % (origin, NEWS_PATH))


ISSUE_PATH = "pcstarter/prod/starter/%s/%s/issueTracking/en.json" % (APP_ID, GAME_ID)
SOCIAL_PATH = "pcstarter/prod/game/%s/%s/social/en.json" % (GAME_ID, APP_ID)
# (name, tip, page) of the issue-tracking icons, each drawn from icons/issue_<name>.svg.
# A tip wider than 98 px (14 px bold) would show cut short in its bubble, as a
# deployment's would: these fit.
ISSUE_ENTRIES = [
    ("bug", "Bug report", "https://www.trevanis-ashmoor.example/support/bug"),
    ("feedback", "Feedback", "https://www.trevanis-ashmoor.example/support/feedback"),
    ("status", "Status page", "https://www.trevanis-ashmoor.example/status"),
]
# (name, jump text, link, QR-code caption) of the social buttons, each drawn from
# icons/social_<name in lower case>.svg: without jump text and QR code an entry gets the
# simple pop-up. Jump texts fit in 98 px too, and the captions on one line under the QR code.
SOCIAL_ENTRIES = [
    ("Community", "", "https://community.example/trevanis", ""),
    ("Videos", "Watch trailers", "https://video.example/trevanis", "Scan to watch"),
    ("News", "Follow us", "https://social.example/trevanis", "Scan to follow us"),
]
ICON_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
ICON_SIZE = 28
QR_SIDE = 128
QR_MODULE = 4


def icon_picture(name):
    """The PNG of icons/<name>.svg at the strips' icon size, drawn by rsvg-convert."""
    result = subprocess.run(["rsvg-convert", "-w", str(ICON_SIZE), "-h", str(ICON_SIZE),
                             os.path.join(ICON_DIR, name + ".svg")], capture_output=True, check=False)
    if result.returncode != 0 or not result.stdout:
        raise RuntimeError("rsvg-convert failed on %s: %s" % (name, result.stderr.decode(errors="replace")))
    return result.stdout


def qr_picture(text):
    """A QR code of text, dark on white, QR_SIDE pixels square."""
    rows = qrcode.modules(text)
    margin = (QR_SIDE - len(rows) * QR_MODULE) // 2

    def pixel(x, y):
        mx, my = (x - margin) // QR_MODULE, (y - margin) // QR_MODULE
        if x >= margin and y >= margin and mx < len(rows) and my < len(rows) and rows[my][mx]:
            return (11, 15, 20)
        return (255, 255, 255)

    return png_bytes(QR_SIDE, QR_SIDE, pixel)


def write_json(www, relative, document):
    path = os.path.join(www, relative)
    make_parent(path)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)


def write_strips(out, origin):
    """The issue-tracking and social documents of the top bar, with their pictures."""
    www = os.path.join(out, "www")
    folder = os.path.join(www, "strips")
    os.makedirs(folder, exist_ok=True)

    def picture(name, data):
        return "%s/strips/%s" % (origin, name), write_bytes(os.path.join(folder, name), data)

    icons = []
    for name, tip, page in ISSUE_ENTRIES:
        src, md5 = picture("issue_%s.png" % name, icon_picture("issue_" + name))
        icons.append({"switch": 1, "iconSrc": src, "iconMd5": md5, "jumpUrl": page, "tip": tip, "name": name})
    write_json(www, ISSUE_PATH, {"switch": 1, "icons": icons})

    social = []
    for name, jump_text, link, qr_caption in SOCIAL_ENTRIES:
        src, md5 = picture("social_%s.png" % name.lower(), icon_picture("social_" + name.lower()))
        entry = {"switch": 1, "buttonSrc": src, "buttonMd5": md5, "jumpUrl": link, "jumpText": jump_text,
                 "qrCodeSrc": "", "qrCodeMd5": "", "qrCodeText": "", "name": name}
        if qr_caption:
            qr_src, qr_md5 = picture("qr_%s.png" % name.lower(), qr_picture(link))
            entry.update({"qrCodeSrc": qr_src, "qrCodeMd5": qr_md5, "qrCodeText": qr_caption})
        social.append(entry)
    write_json(www, SOCIAL_PATH, {"switch": 1, "social": social})
    for path, _, names in os.walk(www):
        os.chmod(path, 0o755)
        for name in names:
            os.chmod(os.path.join(path, name), 0o644)
    print("issue tracking: %s/%s" % (origin, ISSUE_PATH))
    print("social: %s/%s" % (origin, SOCIAL_PATH))


def config(args):
    write_config(os.path.abspath(args.out), args.origin)
    write_news(os.path.abspath(args.out), args.origin)
    write_strips(os.path.abspath(args.out), args.origin)
    if args.no_launcher_index:
        return
    with open(os.path.join(os.path.abspath(args.out), META_NAME), encoding="utf-8") as f:
        meta = json.load(f)
    write_launcher_index(os.path.abspath(args.out), args.origin, meta["appId"], meta["gameId"], gray=args.gray)


def parse_size(text):
    """Bytes from "2097152", "300M", "1G", "1GiB" and the like."""
    match = re.fullmatch(r"\s*(\d+(?:\.\d+)?)\s*([kmg]?)(?:i?b)?\s*", text.lower())
    if not match:
        raise argparse.ArgumentTypeError("not a size: %s" % text)
    units = {"": 1, "k": 1 << 10, "m": 1 << 20, "g": 1 << 30}
    return int(float(match.group(1)) * units[match.group(2)])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)

    gen = commands.add_parser("generate", help="write a sample game")
    gen.add_argument("--out", required=True)
    gen.add_argument("--hlx", required=True, help="the demo game program to ship as HLX.exe")
    gen.add_argument("--files", type=int, default=200, help="number of files (default 200)")
    gen.add_argument("--total-bytes", type=parse_size, default=1 << 30,
                     help="total size, e.g. 1G, 300M, 2097152 (default 1G)")
    gen.add_argument("--version", default="1.0.0")
    gen.add_argument("--seed", type=int, default=1)
    gen.add_argument("--game-id", default=GAME_ID)
    gen.add_argument("--app-id", default=APP_ID)
    gen.add_argument("--sample-num", type=int, default=10)
    gen.add_argument("--sample-block", type=int, default=1 << 20)
    gen.add_argument("--origin", default="", help="also write the configuration for this address")
    gen.set_defaults(run=generate)

    cfg = commands.add_parser("config", help="write the configuration and news for a server address")
    cfg.add_argument("--out", required=True)
    cfg.add_argument("--origin", required=True, help="e.g. http://127.0.0.1:8480")
    cfg.add_argument("--no-launcher-index", action="store_true",
                     help="only the game configuration (drawing the animation takes a while)")
    cfg.add_argument("--gray", action="store_true",
                     help="switch gray release on: the launcher then asks the gray installer list")
    cfg.set_defaults(run=config)

    args = parser.parse_args()
    args.run(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
