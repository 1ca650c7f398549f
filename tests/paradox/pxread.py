#!/usr/bin/env python3
"""An independent Paradox table reader for the tests.

Written from the public format notes, apart from the program's own code:
it walks the data blocks from the header's first block, decodes every field
type (blobs through the .mb file) and checks the primary index (.px) tree
against the data blocks.  Prints one JSON object:

  {"version": 12, "codepage": 1250, "keyFields": 1,
   "fields": [["NAME", "A", 20], ...],
   "records": [[value, ...], ...],
   "index": "ok" | "none" | "<what is wrong>",
   "secondary": {"NAME.X02": "ok" | "<what is wrong>", ...}}

A secondary index (.Xnn/.XGn) is read as a keyed table of its own: one
record per table record holding the indexed fields (the table's field
numbers follow the field names in its header), the table's primary key and
"Hint", the table's data block that holds the record.  It is right when its
records are those the table's records give, in key order, with the right
hints, and its .Ynn/.YGn file indexes its blocks the way a .px does.

Values: text, integers, floats, true/false, dates "YYYY-MM-DD", times
"HH:MM:SS.mmm", timestamps "YYYY-MM-DDTHH:MM:SS.mmm", BCD as decimal text,
binary data as hex, null as null.
"""
import datetime
import decimal
import json
import os
import struct
import sys

TYPES = {1: "A", 2: "D", 3: "S", 4: "I", 5: "$", 6: "N", 9: "L", 0x0C: "M", 0x0D: "B",
         0x0E: "F", 0x0F: "O", 0x10: "G", 0x14: "T", 0x15: "@", 0x16: "+", 0x17: "#", 0x18: "Y"}
BLOBS = "MBFOG"
DAY_ONE = datetime.date(1, 1, 1).toordinal()  # stored day 1


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def s16(b, o):
    return struct.unpack_from("<h", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def sibling(path, ext):
    base = os.path.splitext(path)[0]
    for e in (ext.lower(), ext.upper()):
        if os.path.exists(base + "." + e):
            return base + "." + e
    return None


def parse_header(data, index_file=False):
    """Common header of .db, .px, .Xnn and .Ynn files."""
    h = {"recordSize": u16(data, 0), "headerSize": u16(data, 2), "fileType": data[4],
         "blockSize": data[5] * 1024, "numRecords": u32(data, 6), "fileBlocks": u16(data, 0x0C),
         "firstBlock": u16(data, 0x0E), "root": u16(data, 0x1E), "levels": data[0x20],
         "numFields": s16(data, 0x21), "keyFields": s16(data, 0x23), "version": data[0x39]}
    v4 = h["version"] > 4 and not index_file
    h["codepage"] = u16(data, 0x6A) if v4 else 437
    pos = 0x78 if v4 else 0x58
    fields = []
    for i in range(h["numFields"]):
        code, size = data[pos + 2 * i], data[pos + 2 * i + 1]
        kind = TYPES[code]
        fields.append([None, kind, 17 if kind == "#" else size, size])
    h["fields"] = fields
    if index_file:
        return h
    pos += 2 * h["numFields"] + 4 + 4 * h["numFields"]
    pos += 261 if h["version"] >= 12 else 79
    enc = "cp%d" % h["codepage"]
    for f in fields:
        end = data.index(b"\0", pos)
        f[0] = data[pos:end].decode(enc)
        pos = end + 1
    h["fieldNumbers"] = [s16(data, pos + 2 * i) for i in range(h["numFields"])]
    return h


def blocks_in_chain(f, h):
    number, seen = h["firstBlock"], set()
    while number:
        if number in seen or number > h["fileBlocks"]:
            raise ValueError("broken chain at block %d" % number)
        seen.add(number)
        f.seek(h["headerSize"] + (number - 1) * h["blockSize"])
        block = f.read(h["blockSize"])
        if len(block) != h["blockSize"]:
            raise ValueError("block %d lies beyond the end" % number)
        last = s16(block, 4)
        count = last // h["recordSize"] + 1 if last >= 0 else 0
        yield number, block, count
        number = u16(block, 0)


def flip_int(raw):
    n = int.from_bytes(raw, "big") ^ (1 << (8 * len(raw) - 1))
    return n - (1 << 8 * len(raw)) if n >= 1 << (8 * len(raw) - 1) else n


def flip_double(raw):
    n = int.from_bytes(raw, "big")
    n = n ^ (1 << 63) if n & (1 << 63) else n ^ ((1 << 64) - 1)
    return struct.unpack(">d", n.to_bytes(8, "big"))[0]


def read_blob(mb, pointer, length):
    offset, slot = pointer & ~0xFF, pointer & 0xFF
    mb.seek(offset)
    head = mb.read(12 + 5 * 64)
    if slot == 0xFF:
        assert head[0] == 2 and u32(head, 3) == length, "bad single blob block"
        mb.seek(offset + 9)
        return mb.read(length)
    assert head[0] == 3, "bad shared blob block"
    entry = head[12 + 5 * slot: 17 + 5 * slot]
    start, chunks, tail = entry[0] * 16, entry[1], entry[4]
    assert (chunks - 1) * 16 + tail == length, "bad shared blob length"
    mb.seek(offset + start)
    return mb.read(length)


def decode(kind, size, decimals, raw, enc, mb):
    if kind in BLOBS:
        leader = size - 10
        pointer, length = u32(raw, leader), u32(raw, leader + 4)
        if length == 0:
            return None
        data = raw[:length] if pointer == 0 else read_blob(mb, pointer, length)
        return data.decode(enc) if kind in "MF" else data.hex()
    if not any(raw):
        return None
    if kind == "A":
        return raw.split(b"\0", 1)[0].decode(enc)
    if kind in "SI+":
        return flip_int(raw)
    if kind == "D":
        return datetime.date.fromordinal(flip_int(raw) - 1 + DAY_ONE).isoformat()
    if kind == "T":
        ms = flip_int(raw)
        return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
    if kind in "N$":
        return flip_double(raw)
    if kind == "@":
        total = round(flip_double(raw))
        days, ms = divmod(total, 86400000)
        day = datetime.date.fromordinal(days - 1 + DAY_ONE).isoformat()
        return "%sT%02d:%02d:%02d.%03d" % (day, ms // 3600000, ms // 60000 % 60, ms // 1000 % 60,
                                           ms % 1000)
    if kind == "L":
        return raw[0] == 0x81
    if kind == "#":
        negative = not raw[0] & 0x80
        if negative:
            raw = bytes(0xFF - b for b in raw)
        digits = "".join("%02x" % b for b in raw[1:])
        value = decimal.Decimal(digits).scaleb(-decimals)
        return str(-value if negative else value)
    if kind == "Y":
        return raw.hex()
    raise ValueError(kind)


def check_index(path, h, chain, px_path=None):
    if px_path is None:
        px_path = sibling(path, "px")
        if h["fileType"] != 0:
            return "none"
    if not px_path:
        return "missing .px"
    key_len = sum(f[2] for f in h["fields"][:h["keyFields"]])
    with open(px_path, "rb") as px:
        ph = parse_header(px.read(0x800), index_file=True)
        if ph["recordSize"] != key_len + 6:
            return "index record size %d" % ph["recordSize"]
        leaves = []

        def visit(number, level):
            px.seek(ph["headerSize"] + (number - 1) * ph["blockSize"])
            block = px.read(ph["blockSize"])
            last = s16(block, 4)
            for i in range(last // ph["recordSize"] + 1 if last >= 0 else 0):
                rec = block[6 + i * ph["recordSize"]: 6 + (i + 1) * ph["recordSize"]]
                child = flip_int(rec[key_len:key_len + 2]) & 0xFFFF
                if level == 1:
                    leaves.append((rec[:key_len], child, flip_int(rec[key_len + 2:key_len + 4])))
                else:
                    visit(child, level - 1)

        if ph["root"]:
            visit(ph["root"], ph["levels"])
    expected = [(block[6:6 + key_len], number, count) for number, block, count in chain]
    if leaves != expected:
        return "index entries differ from the data blocks"
    keys = []
    for number, block, count in chain:
        for i in range(count):
            keys.append(block[6 + i * h["recordSize"]: 6 + i * h["recordSize"] + key_len])
    if keys != sorted(keys) or len(set(keys)) != len(keys):
        return "records out of key order"
    return "ok"


def read_file(path):
    with open(path, "rb") as f:
        first = f.read(0x800)
        f.seek(0)
        h = parse_header(f.read(max(0x800, u16(first, 2))))
        chain = list(blocks_in_chain(f, h))
    return h, chain


def records_of(h, chain):
    """(block number, raw record) in chain order."""
    out = []
    for number, block, count in chain:
        for i in range(count):
            out.append((number, block[6 + i * h["recordSize"]: 6 + (i + 1) * h["recordSize"]]))
    return out


def check_secondary(x_path, h, table_records):
    xh, xchain = read_file(x_path)
    if xh["fileType"] not in (3, 5, 6, 8):
        return "file type %d" % xh["fileType"]
    key_fields = h["keyFields"]
    count = xh["numFields"] - key_fields - 1
    if count < 1 or xh["keyFields"] != xh["numFields"] - 1:
        return "field counts"
    numbers = [n - 1 for n in xh["fieldNumbers"][:count]]
    table_fields = h["fields"]
    wanted_fields = [table_fields[n] for n in numbers] + table_fields[:key_fields]
    for mine, theirs in zip(xh["fields"], wanted_fields):
        if mine[1:] != theirs[1:]:
            return "field %s does not match the table" % mine[0]
    if xh["fields"][-1][1:] != ["S", 2, 2]:
        return "no hint field"
    offsets, pos = [], 0
    for f in table_fields:
        offsets.append(pos)
        pos += f[2]
    key_len = sum(f[2] for f in table_fields[:key_fields])
    expected = []
    for number, raw in table_records:
        entry = b"".join(raw[offsets[n]:offsets[n] + table_fields[n][2]] for n in numbers)
        expected.append((entry + raw[:key_len], number))
    expected.sort()
    x_records = records_of(xh, xchain)
    if len(x_records) != xh["numRecords"]:
        return "header counts %d entries, blocks hold %d" % (xh["numRecords"], len(x_records))
    got = [(raw[:-2], flip_int(raw[-2:]) & 0xFFFF) for number, raw in x_records]
    keys = [k for k, hint in got]
    if keys != sorted(keys) or len(set(keys)) != len(keys):
        return "entries out of key order"
    if len(got) != len(expected):
        return "%d entries for %d records" % (len(got), len(expected))
    if [k for k, hint in got] != [k for k, hint in expected]:
        return "entries differ from the table's records"
    if got != expected:
        return "hints differ from the records' blocks"
    base, ext = os.path.splitext(x_path)
    y_ext = ("y" if ext[1] == "x" else "Y") + ext[2:]
    y_path = base + "." + y_ext
    if not os.path.exists(y_path):
        return "missing " + os.path.basename(y_path)
    with open(y_path, "rb") as y:
        if y.read(5)[4] != (4 if xh["fileType"] in (3, 5) else 7):
            return "index file type"
    return check_index(x_path, xh, xchain, y_path)


def secondary_files(path):
    folder = os.path.dirname(os.path.abspath(path))
    base = os.path.splitext(os.path.basename(path))[0].lower()
    found = []
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        ext = ext[1:].upper()
        if stem.lower() == base and len(ext) == 3 and ext[0] == "X" and \
                all(c in "0123456789ABCDEFG" for c in ext[1:]):
            found.append(os.path.join(folder, name))
    return found


def main(path):
    with open(path, "rb") as f:
        first = f.read(0x800)
        f.seek(0)
        h = parse_header(f.read(max(0x800, u16(first, 2))))
        enc = "cp%d" % h["codepage"]
        chain = list(blocks_in_chain(f, h))
    mb_path = sibling(path, "mb")
    mb = open(mb_path, "rb") if mb_path else None
    records = []
    for number, block, count in chain:
        for i in range(count):
            raw = block[6 + i * h["recordSize"]: 6 + (i + 1) * h["recordSize"]]
            row, pos = [], 0
            for name, kind, size, decimals in h["fields"]:
                row.append(decode(kind, size, decimals, raw[pos:pos + size], enc, mb))
                pos += size
            records.append(row)
    if len(records) != h["numRecords"]:
        raise ValueError("header counts %d records, blocks hold %d" % (h["numRecords"], len(records)))
    secondary = {}
    for x_path in secondary_files(path):
        try:
            secondary[os.path.basename(x_path)] = check_secondary(x_path, h, records_of(h, chain))
        except (ValueError, IndexError, KeyError, struct.error) as e:
            secondary[os.path.basename(x_path)] = "unreadable: %s" % e
    out = {"version": h["version"], "codepage": h["codepage"], "keyFields": h["keyFields"],
           "fields": [[f[0], f[1], f[3]] for f in h["fields"]], "records": records,
           "index": check_index(path, h, chain), "secondary": secondary}
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
