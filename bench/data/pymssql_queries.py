#!/usr/bin/python3
"""Runs one statement COUNT times in a row through pymssql, each result
fetched whole, and reports the time of the loop (the login left out).

    pymssql_queries.py HOST PORT DATABASE COUNT SQL
"""
import sys
import time

import pymssql


def main():
    host, port, database, count, sql = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
    conn = pymssql.connect(server=host, port=port, user="User", password="7391", database=database)
    cur = conn.cursor()
    rows = 0
    start = time.perf_counter()
    for _ in range(count):
        cur.execute(sql)
        rows += len(cur.fetchall())
    elapsed = (time.perf_counter() - start) * 1000.0
    print("pymssql: %d queries in %.1f ms, %d rows" % (count, elapsed, rows))
    conn.close()


if __name__ == "__main__":
    main()
