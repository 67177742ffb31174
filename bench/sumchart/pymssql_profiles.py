#!/usr/bin/python3
"""The reference for the displacement window's load: python3 with pymssql and
numpy fetching the same rows (the hole's sensor list, the base row, the
period) from the sample server and computing the same profiles.

    pymssql_profiles.py HOST PORT PERIOD_SQL BASE_SQL BASE_DATE START END [cumulative]

PERIOD_SQL holds :StDateA and :EdDateA (START and END, days at 00:00), BASE_SQL
holds :기준날짜 (BASE_DATE, a text). Prints the time from sending the first
statement until every profile is computed; connecting is left out, as the
window's connections are open before its load.
"""
import datetime
import sys
import time

import numpy as np
import pymssql

SENSOR_SQL = "select 센서코드, 센서명 from Sensor_Info where 센서코드 like 'A2011%' order by 센서코드;"
BOTTOM_DEPTH, BOTTOM_OFFSET, DEPTH_INTERVAL = -70.0, 2.0, 2.0


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    period_sql, base_sql, base_date = sys.argv[3], sys.argv[4], sys.argv[5]
    start = datetime.datetime.fromisoformat(sys.argv[6])
    end = datetime.datetime.fromisoformat(sys.argv[7])
    cumulative = len(sys.argv) > 8 and sys.argv[8] == "cumulative"
    ids = pymssql.connect(server=host, port=port, user="User", password="7391", database="Sensor_ID")
    data = pymssql.connect(server=host, port=port, user="User", password="7391", database="ST_Data")

    began = time.perf_counter()
    cur = ids.cursor()
    cur.execute(SENSOR_SQL)
    sensors = cur.fetchall()
    cur = data.cursor()
    cur.execute(base_sql.replace(":기준날짜", "%s"), (base_date,))
    base_row = cur.fetchone()
    cur.execute(period_sql.replace(":StDateA", "%s").replace(":EdDateA", "%s"), (start, end))
    rows = cur.fetchall()

    # Readings (a null one 0) minus the base readings (none: 0).
    values = np.nan_to_num(np.array([r[1:] for r in rows], dtype=float).reshape(len(rows), len(sensors)))
    base = np.zeros(len(sensors)) if base_row is None else np.nan_to_num(np.array(base_row[1:], dtype=float))
    shift = values - base
    pairs = len(sensors) // 2
    depths = BOTTOM_DEPTH + BOTTOM_OFFSET + DEPTH_INTERVAL * np.arange(pairs)  # deepest pair first
    profiles = []
    for direction in (0, 1):
        d = shift[:, direction::2][:, ::-1]  # from the deepest pair up
        if cumulative:
            d = np.cumsum(d, axis=1)
        bad = ~np.isfinite(d)
        d[bad] = 0.0
        points = np.empty((len(rows), pairs + 1, 2))
        points[:, 0, 0] = 0.0
        points[:, 0, 1] = BOTTOM_DEPTH
        points[:, 1:, 0] = d
        points[:, 1:, 1] = depths
        profiles.append(points)
    elapsed = (time.perf_counter() - began) * 1000.0
    print("pymssql+numpy: %.0f ms, %d rows x %d sensors, %d profiles" % (elapsed, len(rows), len(sensors),
                                                                         2 * len(rows)))
    ids.close()
    data.close()


if __name__ == "__main__":
    main()
