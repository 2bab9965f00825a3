#!/usr/bin/env python3
"""A demo CDN whose every file download never ends.

    server.py <www folder> <port file> [--normal PREFIX]...

Serves the demo CDN's folder (as tools/democdn serves it: /cdn-fast/ and /cdn-slow/
are /cdn/) on a free port of 127.0.0.1, written to <port file>. Documents (*.json)
are answered as they are; every other GET, a file or not, gets an endless body (206
with the range asked for, else 200, no length) until the client closes, except the
paths that start with a --normal prefix, which are answered as they are. Counts of
answers and bytes go to <port file>.stats on SIGUSR1 and at the end.
"""
import http.server
import os
import signal
import sys
import threading

PIECE = b"x" * (256 * 1024)


class Stats:
    lock = threading.Lock()
    documents = 0
    endless = 0
    endless_bytes = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    www = ""
    normal = []

    def log_message(self, *args):
        pass

    def served_path(self):
        path = self.path.split("?", 1)[0]
        for alias in ("/cdn-fast/", "/cdn-slow/"):
            if path.startswith(alias):
                path = "/cdn/" + path[len(alias):]
        return path

    def local_path(self):
        full = os.path.realpath(os.path.join(self.www, self.served_path().lstrip("/")))
        return full if full.startswith(self.www + os.sep) else None

    def do_GET(self):
        path = self.served_path()
        if path.endswith(".json") or any(path.startswith(p) for p in self.normal):
            self.answer_file()
        else:
            self.answer_endless()

    def answer_file(self):
        full = self.local_path()
        if not full or not os.path.isfile(full):
            self.send_error(404)
            return
        with open(full, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        with Stats.lock:
            Stats.documents += 1

    def answer_endless(self):
        first = 0
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted[6:].split("-")[0].isdigit():
            first = int(wanted[6:].split("-")[0])
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-*/*" % first)
        else:
            self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        with Stats.lock:
            Stats.endless += 1
        try:
            while True:
                self.wfile.write(PIECE)
                with Stats.lock:
                    Stats.endless_bytes += len(PIECE)
        except OSError:
            pass
        self.close_connection = True


def write_stats(port_file):
    with Stats.lock:
        text = "documents=%d endless_answers=%d endless_bytes_sent=%d\n" % (
            Stats.documents, Stats.endless, Stats.endless_bytes)
    with open(port_file + ".stats", "w") as f:
        f.write(text)


def main():
    www, port_file = os.path.realpath(sys.argv[1]), sys.argv[2]
    args = sys.argv[3:]
    normal = [args[i + 1] for i in range(len(args) - 1) if args[i] == "--normal"]
    Handler.www, Handler.normal = www, normal
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    signal.signal(signal.SIGUSR1, lambda *_: write_stats(port_file))
    signal.signal(signal.SIGTERM, lambda *_: (write_stats(port_file), os._exit(0)))
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
