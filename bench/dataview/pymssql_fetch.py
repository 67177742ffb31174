#!/usr/bin/python3
"""Fetches one statement from the sample server with pymssql and reports the
time from sending it until every row is in memory.

    pymssql_fetch.py HOST PORT DATABASE SQL START END

SQL is the search window's statement with :STDate and :ENDate; START and END
are the days bound to them (00:00).
"""
import datetime
import sys
import time

import pymssql


def main():
    host, port, database, sql = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    start_day = datetime.datetime.fromisoformat(sys.argv[5])
    end_day = datetime.datetime.fromisoformat(sys.argv[6])
    sql = sql.replace(":STDate", "%s").replace(":ENDate", "%s")
    conn = pymssql.connect(server=host, port=port, user="User", password="7391", database=database)
    cur = conn.cursor()
    start = time.perf_counter()
    # The bounds as the stored texts are written, so that the midnight rows
    # compare as they do for the window.
    bounds = (start_day.strftime("%Y-%m-%d %H:%M:%S"), end_day.strftime("%Y-%m-%d %H:%M:%S"))
    cur.execute(sql, bounds)
    rows = cur.fetchall()
    elapsed = (time.perf_counter() - start) * 1000.0
    print("pymssql: %.0f ms, %d rows x %d columns" % (elapsed, len(rows), len(cur.description)))
    conn.close()


if __name__ == "__main__":
    main()
