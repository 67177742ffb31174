#!/usr/bin/python3
"""Replays what a hostile or careless client does to the sample server, through
FreeTDS's tsql, python3-pymssql and bare sockets, and prints one line per
check. Run by hand against a server of your own (it must serve a copy of the
sample data: the checks try to write to it):

    velmora-sampleserver --data COPY --address 127.0.0.22 --port 0 &
    bench/sampleserver/hostile_clients.py --address 127.0.0.22 --port PORT --data COPY

(PORT: the one named in the server's "ready on" line.)
"""

import argparse
import hashlib
import os
import socket
import subprocess
import sys
import threading
import time

import pymssql

PORT = 1544  # set from --port

ENDLESS_AGGREGATE = ("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                     "SELECT count(*) FROM c WHERE x<0")
# A result larger than any socket buffer: its client stops reading, the server's sends block.
ENDLESS_RESULT = ("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                  "SELECT x, printf('%.2000c', 'x') FROM c")


def tsql(address, script, *extra):
    run = subprocess.run(["tsql", "-H", address, "-p", str(PORT), "-U", "User", "-P", "7391", "-o", "q", *extra],
                         input=script.encode(), capture_output=True, timeout=120)
    return run.stdout.decode(errors="replace") + run.stderr.decode(errors="replace")


def connect(address, **kw):
    return pymssql.connect(server=address, port=PORT, user="User", password="7391", **kw)


def folder_state(folder):
    state = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            state[name] = hashlib.sha1(f.read()).hexdigest()
    return state


def report(item, ok, detail):
    print(f"{'ok  ' if ok else 'FAIL'} {item}: {detail}", flush=True)
    return ok


def read_only(address, data):
    before = folder_state(data)
    copy = "/tmp/velmora-hostile-vacuum.db"
    if os.path.exists(copy):
        os.remove(copy)
    out = tsql(address, f"ATTACH DATABASE '{data}/ST_Data.sqlite' AS d; DELETE FROM d.Area_A\ngo\n"
                        f"VACUUM INTO '{copy}'\ngo\nUSE ST_Data\ngo\nDELETE FROM Area_A\ngo\n"
                        "PRAGMA journal_mode=WAL\ngo\n")
    refused = out.count("permission")
    return report("1 read-only", refused == 4 and folder_state(data) == before and not os.path.exists(copy),
                  f"{refused} of 4 writes refused with a permission error, files unchanged: "
                  f"{folder_state(data) == before}, VACUUM INTO created nothing: {not os.path.exists(copy)}")


def bare_connections(address):
    bare = [socket.create_connection((address, PORT)) for _ in range(64)]
    start = time.time()
    out = tsql(address, "select 1 as one\ngo\n")
    took = time.time() - start
    for s in bare:
        s.close()
    return report("2 bare connections", "\n1\n" in "\n" + out and took < 5,
                  f"a client logs in beside 64 bare connections in {took * 1000:.0f} ms")


def stalled_readers(address):
    stalled = []
    for _ in range(64):
        c = connect(address, database="ST_Data")
        c.cursor().execute(ENDLESS_RESULT)  # and never fetched
        stalled.append(c)
    times = []
    watchdog = connect(address, database="ST_Data")
    for _ in range(100):
        start = time.time()
        cur = watchdog.cursor()
        cur.execute("SELECT TOP 1 * FROM Area_B ORDER BY 날짜 DESC")
        cur.fetchall()
        times.append((time.time() - start) * 1000)
        time.sleep(0.02)
    times.sort()
    for c in stalled:
        c.close()
    return report("2 stalled readers", times[98] <= 100,
                  f"watchdog beside 64 stalled readers: p50 {times[50]:.1f} ms, p99 {times[98]:.1f} ms")


def cancel(address):
    # pymssql cancels from another thread while the statement runs.
    c = connect(address)
    finished = {}

    def run():
        try:
            c.cursor().execute(ENDLESS_AGGREGATE)
        except pymssql.Error:
            pass
        finished["at"] = time.time()

    runner = threading.Thread(target=run)
    runner.start()
    time.sleep(0.5)
    sent = time.time()
    c._conn.cancel()
    runner.join(10)
    acknowledged = (finished["at"] - sent) * 1000 if "at" in finished else None
    cur = c.cursor()
    cur.execute("select 'after' as x")
    goes_on = cur.fetchall() == [("after",)]
    c.close()
    # A client that goes away mid-statement: the server's CPU time stops growing.
    pid = subprocess.run(["pgrep", "-f", f"velmora-sampleserver.*--address {address}"],
                         capture_output=True, text=True).stdout.split()
    busy = None
    if len(pid) == 1:
        gone = subprocess.Popen(["tsql", "-H", address, "-p", str(PORT), "-U", "User", "-P", "7391"],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        gone.stdin.write((ENDLESS_AGGREGATE + "\ngo\n").encode())
        gone.stdin.flush()
        time.sleep(0.5)
        gone.kill()  # its socket closes under the running statement
        gone.wait()
        time.sleep(0.5)

        def ticks():
            with open(f"/proc/{pid[0]}/stat") as f:
                return sum(int(x) for x in f.read().rsplit(")", 1)[1].split()[11:13])
        t0 = ticks()
        time.sleep(1)
        busy = ticks() - t0
    return report("3 cancel", acknowledged is not None and acknowledged < 1000 and goes_on and (busy is None or busy < 10),
                  f"a cancel of an endless aggregate acknowledged after {acknowledged:.0f} ms, the connection goes on: "
                  f"{goes_on}; CPU ticks in the second after a client left mid-statement: {busy}")


def long_batch(address):
    batch = " ".join(f"SET NOCOUNT ON SELECT {i} AS n" for i in range(1, 41))
    out = tsql(address, batch + "\ngo\n")
    values = [line for line in out.splitlines() if line.strip().isdigit()]
    return report("4 batch", values == [str(i) for i in range(1, 41)], f"{len(values)} of 40 results")


def long_text(address):
    c = connect(address)
    cur = c.cursor()
    cur.execute("select printf('%.5000c', 'x') as t")
    got = len(cur.fetchone()[0])
    c.close()
    return report("5 long text", got == 5000, f"a 5000-character text came with {got} characters")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, default=1544)
    parser.add_argument("--data", required=True, help="the folder the server serves")
    a = parser.parse_args()
    global PORT
    PORT = a.port
    checks = [("1 read-only", lambda: read_only(a.address, a.data)), ("2 bare connections", lambda: bare_connections(a.address)),
              ("2 stalled readers", lambda: stalled_readers(a.address)), ("3 cancel", lambda: cancel(a.address)),
              ("4 batch", lambda: long_batch(a.address)), ("5 long text", lambda: long_text(a.address))]
    passed = 0
    for item, check in checks:
        try:
            passed += check()
        except Exception as e:  # a refused or dropped client is a failed check, not the end of the run
            report(item, False, f"{type(e).__name__}: {str(e)[:160]}")
    sys.exit(0 if passed == len(checks) else 1)


if __name__ == "__main__":
    main()
