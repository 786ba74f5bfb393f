# SPDX-License-Identifier: GPL-3.0-or-later
"""A SiDS telemetry server on the loopback, for the sharing tests. It reads each POST as
SatNOGS DB's telemetry view does (form fields; latitude and longitude with or without
N/S and E/W) and checks every field harder than that view: each present once, nothing
unknown, the timestamp ISO 8601 UTC with milliseconds and Z, the frame upper-case
hexadecimal of a beacon line's ASCII bytes. A good one is answered 201 with no body.

It prints its port on the first line, then one JSON line per request:
  {"event": "taken", "fields": {...}, "auth": "Token …" or null}   answered 201
  {"event": "invalid", "why": "…"}                                   answered 400
  {"event": "refused" | "failed" | "dropped" | "hung", "fields": …}  as the script said

Standard input scripts what comes next, a line at a time, and ends the server when it
closes:
  fail N STATUS  the next N requests are answered STATUS (500, 503, 429 …)
  drop N         the next N connections are closed without an answer
  hang N         the next N requests are never answered
  refuse UTC     a record with this timestamp is answered 400 with words, every time

  --port P       listen there (to come back where it was)
  --tls DIR      https, with a certificate for 127.0.0.1 signed by a CA made for the run;
                 DIR/ca.pem is the CA to trust
"""
import argparse
import datetime
import json
import os
import re
import ssl
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

REQUIRED = ["noradID", "source", "timestamp", "frame", "locator", "longitude", "latitude"]
OPTIONAL = ["azimuth", "elevation", "fDown", "version"]
TIMESTAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
HEX = re.compile(r"^(?:[0-9A-F]{2})+$")
LOCK = threading.Lock()
SCRIPT = {"fail": [], "drop": 0, "hang": 0, "refuse": set()}
HUNG = threading.Event()  # set when the server ends, so that hung answers stop waiting


def say(event):
    with LOCK:
        print(json.dumps(event), flush=True)


def coordinate(text, positive, negative, limit):
    """As SatNOGS DB reads it, and stricter: a number, its hemisphere letter after it."""
    if not text or text[-1] not in (positive, negative):
        raise ValueError(f"{text!r} has no {positive}/{negative} after it")
    magnitude = text[:-1]
    if not re.fullmatch(r"\d+(\.\d+)?", magnitude):
        raise ValueError(f"{text!r} is no unsigned decimal")
    value = float(magnitude)
    if value > limit:
        raise ValueError(f"{text!r} is beyond {limit} degrees")
    return -value if text[-1] == negative else value


def check(fields):
    """The fields, or the reason they are not a record SatNOGS DB would keep."""
    unknown = set(fields) - set(REQUIRED) - set(OPTIONAL)
    if unknown:
        return f"unknown fields {sorted(unknown)}"
    for name in REQUIRED:
        if name not in fields:
            return f"no {name}"
    for name, values in fields.items():
        if len(values) != 1:
            return f"{name} given {len(values)} times"
    one = {name: values[0] for name, values in fields.items()}
    if not re.fullmatch(r"\d+", one["noradID"]):
        return "noradID is no integer"
    if not one["source"].strip():
        return "no source"
    if not TIMESTAMP.match(one["timestamp"]):
        return f"timestamp {one['timestamp']!r} is not ISO 8601 with milliseconds and Z"
    datetime.datetime.fromisoformat(one["timestamp"][:-1] + "+00:00")
    if not HEX.match(one["frame"]):
        return "frame is not upper-case hexadecimal"
    if not bytes.fromhex(one["frame"]).decode("ascii").startswith("BJ1SA"):
        return "frame is not a beacon line"
    if one["locator"] != "longLat":
        return "locator is not longLat"
    try:
        one["longitude_deg"] = coordinate(one["longitude"], "E", "W", 180)
        one["latitude_deg"] = coordinate(one["latitude"], "N", "S", 90)
        if "azimuth" in one and not 0 <= float(one["azimuth"]) <= 360:
            return "azimuth out of range"
        if "elevation" in one and not -90 <= float(one["elevation"]) <= 90:
            return "elevation out of range"
        if "fDown" in one and not re.fullmatch(r"\d+", one["fDown"]):
            return "fDown is no whole number of hertz"
    except ValueError as error:
        return str(error)
    return one


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        if body:
            self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("ascii")
        with LOCK:
            if SCRIPT["drop"] > 0:
                SCRIPT["drop"] -= 1
                action = "drop"
            elif SCRIPT["hang"] > 0:
                SCRIPT["hang"] -= 1
                action = "hang"
            elif SCRIPT["fail"]:
                action = SCRIPT["fail"].pop(0)
            else:
                action = None
        if action == "drop":
            say({"event": "dropped"})
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if action == "hang":
            say({"event": "hung"})
            HUNG.wait(120)
            self.close_connection = True
            return
        if self.headers.get("Content-Type") != "application/x-www-form-urlencoded":
            say({"event": "invalid", "why": f"content type {self.headers.get('Content-Type')}"})
            self.answer(400, b'{"detail": "Unsupported media type"}')
            return
        try:
            fields = parse_qs(body, keep_blank_values=True, strict_parsing=True)
            checked = check(fields)
        except (ValueError, UnicodeDecodeError) as error:
            checked = str(error)
        if isinstance(checked, str):
            say({"event": "invalid", "why": checked})
            self.answer(400, json.dumps({"detail": checked}).encode())
            return
        if action is not None:
            say({"event": "failed", "status": action, "fields": checked})
            self.answer(action, b'{"detail": "Server Error"}')
            return
        if checked["timestamp"] in SCRIPT["refuse"]:
            say({"event": "refused", "fields": checked})
            self.answer(400, b'{"frame": ["This frame\n\tis not wanted here."]}')
            return
        say({"event": "taken", "fields": checked, "auth": self.headers.get("Authorization")})
        self.answer(201)


def make_certificates(folder):
    """A CA of the run's own, and a certificate for 127.0.0.1 signed by it."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Varnock sharing test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def follow_script():
    for line in sys.stdin:
        words = line.split()
        with LOCK:
            if words[:1] == ["fail"]:
                SCRIPT["fail"] += [int(words[2])] * int(words[1])
            elif words[:1] in (["drop"], ["hang"]):
                SCRIPT[words[0]] += int(words[1])
            elif words[:1] == ["refuse"]:
                SCRIPT["refuse"].add(words[1])
        say({"event": "scripted", "line": line.strip()})


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--port", type=int, default=0)
    options.add_argument("--tls")
    args = options.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.tls:
        make_certificates(args.tls)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.tls, "server.pem"),
                                os.path.join(args.tls, "server.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    follow_script()
    HUNG.set()
    server.shutdown()


if __name__ == "__main__":
    main()
