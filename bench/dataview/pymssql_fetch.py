#!/usr/bin/python3
"""Fetches one statement from the sample server with pymssql and reports the
time from sending it until every row is in memory.

    pymssql_fetch.py HOST PORT DATABASE SQL
"""
import sys
import time

import pymssql


def main():
    host, port, database, sql = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    conn = pymssql.connect(server=host, port=port, user="User", password="7391", database=database)
    cur = conn.cursor()
    start = time.perf_counter()
    cur.execute(sql)
    rows = cur.fetchall()
    elapsed = (time.perf_counter() - start) * 1000.0
    print("pymssql: %.0f ms, %d rows x %d columns" % (elapsed, len(rows), len(cur.description)))
    conn.close()


if __name__ == "__main__":
    main()
