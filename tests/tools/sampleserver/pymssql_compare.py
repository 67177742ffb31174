"""Runs the client's statements through pymssql against the sample server and
holds each result against sqlite3 on the same file. Reads its cases as JSON
on stdin; prints one line per difference and exits 1 if there was any."""

import datetime
import json
import sqlite3
import sys

import pymssql


def param(p, for_sqlite):
    if p["t"] == "dt":
        value = datetime.datetime.strptime(p["v"], "%Y-%m-%d %H:%M:%S")
        return p["v"] if for_sqlite else value
    return p["v"]


def same(client, ref):
    if client is None or ref is None:
        return client is None and ref is None
    if isinstance(client, datetime.datetime):
        return client.strftime("%Y-%m-%d %H:%M:%S") == ref
    if isinstance(client, (int, float)) and isinstance(ref, (int, float)):
        return abs(client - ref) <= 1e-9 * max(1.0, abs(ref))
    return client == ref


def main():
    job = json.load(sys.stdin)
    failures = []
    conn = pymssql.connect(server=job["server"], port=job["port"], user=job["user"],
                           password=job["password"], autocommit=True)
    cur = conn.cursor()
    cur.execute("EXEC sp_helpdb;")
    names = sorted(r[0] for r in cur.fetchall())
    if names != ["ST_Data", "ST_DataRaw", "Sensor_ID"]:
        failures.append("sp_helpdb: %r" % names)
    checked = 0
    for case in job["cases"]:
        cur.execute("USE " + case["db"])
        params = case["params"]
        sql = case["sql"]
        if params:
            cur.execute(sql.replace("?", "%s"), tuple(param(p, False) for p in params))
        else:
            cur.execute(sql)
        got = cur.fetchall()
        ref_db = sqlite3.connect("file:%s/%s.sqlite?mode=ro" % (job["dataDir"], case["db"]), uri=True)
        want = ref_db.execute(sql, [param(p, True) for p in params]).fetchall()
        ref_db.close()
        if not want:
            failures.append("%s: no rows in SQLite" % sql[:80])
        if len(got) != len(want):
            failures.append("%s: %d rows against %d" % (sql[:80], len(got), len(want)))
            continue
        for r, (g, w) in enumerate(zip(got, want)):
            bad = [c for c in range(len(w)) if len(g) != len(w) or not same(g[c], w[c])]
            if bad:
                failures.append("%s: row %d column %d: %r against %r" % (sql[:80], r, bad[0], g[bad[0]], w[bad[0]]))
                break
        checked += 1

    try:
        cur.execute("select * from Area_Missing")
        failures.append("missing table: no error")
    except pymssql.Error as e:
        if e.args[0] != 208:
            failures.append("missing table: %r" % (e.args,))
    conn.close()

    try:
        pymssql.connect(server=job["server"], port=job["port"], user=job["user"], password="wrong")
        failures.append("wrong password: logged in")
    except pymssql.Error as e:
        if e.args[0][0] != 18456:
            failures.append("wrong password: %r" % (e.args,))

    for f in failures:
        print(f)
    print("checked %d statements" % checked)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
