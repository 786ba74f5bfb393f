# SPDX-License-Identifier: GPL-3.0-or-later
"""A server of element sets on the loopback, for the fetcher's tests, that can fail in
every way a real one does. It prints its port, then serves until its standard input
closes.

  /xw1.tle    XW-1's set, three lines
  /others.tle sets of other satellites only
  /missing    404
  /broken     500
  /slow       answers after 5 s
  /dropped    closes the connection without an answer
  /huge       an endless answer
"""
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

XW1 = (b"XIWANG-1 (HOPE-1)\n"
       b"1 36122U 09072B   16353.21947918 -.00000056  00000-0 -36579-4 0  9998\n"
       b"2 36122 100.1216  21.4447 0006903 294.4994  65.5399 13.16337436336813\n")
OTHERS = (b"1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n"
          b"2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n")


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/xw1.tle":
            self.answer(200, XW1)
        elif self.path == "/others.tle":
            self.answer(200, OTHERS)
        elif self.path == "/broken":
            self.answer(500, b"internal error")
        elif self.path == "/slow":
            time.sleep(5)
            self.answer(200, XW1)
        elif self.path == "/dropped":
            self.close_connection = True
            self.connection.close()
        elif self.path == "/huge":
            self.send_response(200)
            self.end_headers()
            try:
                for _ in range(40 * 1024):  # 40 MiB at most, then stop anyway
                    self.wfile.write(b"x" * 1024)
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            self.answer(404, b"not found")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
