"""Writes a few well-formed inputs for the protocol fuzz target into a folder:
a pre-login and login exchange, a login record, a SQL batch and remote
procedure calls with parameters of the types FreeTDS sends."""

import os
import struct
import sys


def u16(s):
    return s.encode("utf-16-le")


def packet(ptype, payload, last=True):
    return struct.pack(">BBHHBB", ptype, 1 if last else 0, len(payload) + 8, 0, 1, 0) + payload


def all_headers():
    txn = struct.pack("<IH", 18, 2) + b"\0" * 8 + struct.pack("<I", 1)
    return struct.pack("<I", 4 + len(txn)) + txn


def login():
    fields = [u16("host"), u16("User"), u16("7391"), u16("app"), u16("srv"), b"", u16("lib"), b"", u16("ST_Data")]
    pw = bytes(((b << 4 | b >> 4) & 0xFF) ^ 0xA5 for b in fields[2])
    fields[2] = pw
    fixed = bytearray(94)
    struct.pack_into("<IIIIII", fixed, 4, 0x74000004, 4096, 7, 1234, 0, 0)
    offset, data = 94, b""
    for i, f in enumerate(fields):
        struct.pack_into("<HH", fixed, 36 + 4 * i, offset, len(f) // 2)
        offset += len(f)
        data += f
    rec = bytes(fixed) + data
    return struct.pack("<I", len(rec)) + rec[4:]


def prelogin():
    opts = [(0, b"\x0b\x00\x00\x00\x00\x00"), (1, b"\x00"), (2, b"\x00"), (3, b"\x01\x00\x00\x00"), (4, b"\x00")]
    head, body, off = b"", b"", 5 * len(opts) + 1
    for t, d in opts:
        head += struct.pack(">BHH", t, off + len(body), len(d))
        body += d
    return head + b"\xff" + body


def nvarchar_param(name, value):
    v = u16(value)
    return (bytes([len(name)]) + u16(name) + b"\x00" + b"\xe7" + struct.pack("<H", 8000) + b"\x12\x04\xd0\x00\x00"
            + struct.pack("<H", len(v)) + v)


def rpc_executesql():
    body = all_headers() + struct.pack("<HHH", 0xFFFF, 10, 0)
    body += nvarchar_param("", "select * from sqlite_master where name = @P1 or type = @P2 or @P3 > 1 or @P4 < @P5")
    body += nvarchar_param("", "@P1 nvarchar(10),@P2 nvarchar(4000),@P3 int,@P4 datetime2,@P5 float")
    body += nvarchar_param("@P1", "Area_A")
    body += nvarchar_param("@P2", "지역")
    body += b"\x03" + u16("@P3") + b"\x00\x26\x04\x04" + struct.pack("<i", 8)
    body += b"\x03" + u16("@P4") + b"\x00\x2a\x07\x08" + bytes(5) + struct.pack("<I", 739000)[:3]
    body += b"\x03" + u16("@P5") + b"\x00\x6d\x08\x08" + struct.pack("<d", 2.5)
    body += b"\x03" + u16("@P6") + b"\x00\x6c\x11\x12\x02\x05\x01" + struct.pack("<I", 12345)
    body += b"\x03" + u16("@P7") + b"\x00\x6f\x08\x08" + struct.pack("<iI", 46000, 300 * 3600)
    return body


def rpc_prepexec():
    body = all_headers() + struct.pack("<HHH", 0xFFFF, 13, 0)
    body += b"\x00\x01\x26\x04\x00"
    body += nvarchar_param("", "@P1 int")
    text = u16("select @P1 as 값")
    body += b"\x00\x00\x63" + struct.pack("<I", 0x7FFFFFFF) + b"\x12\x04\xd0\x00\x00" + struct.pack("<I", len(text)) + text
    body += b"\x00\x00\x26\x04\x04" + struct.pack("<i", 3)
    body += b"\xff" + struct.pack("<HHH", 0xFFFF, 15, 0) + b"\x00\x00\x26\x04\x04" + struct.pack("<i", 1)
    return body


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    batch = all_headers() + u16("SET TEXTSIZE 100 USE master; select 1 as n, N'한글', 2.5, NULL; EXEC sp_helpdb;")
    seeds = {
        "stream": b"\x00" + packet(0x12, prelogin()) + packet(0x10, login()) + packet(0x01, batch[:20], False)
        + packet(0x01, batch[20:]),
        "login": b"\x01" + login(),
        "batch": b"\x02" + batch,
        "executesql": b"\x03" + rpc_executesql(),
        "prepexec": b"\x03" + rpc_prepexec(),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
