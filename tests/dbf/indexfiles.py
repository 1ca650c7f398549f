#!/usr/bin/env python3
"""An independent reader of production index files (.mdx of dBASE IV and
later, compound .cdx of FoxPro), written from the published layouts for the
tests.  It walks every tag's B-tree from its root, checks the shape (node
kinds, counts inside the node, separators above the keys below them, leaf
links, the tag table's name tree) and prints JSON:

    {"tags": [{"name", "expression", "for", "unique", "descending",
               "keys": [[value, record], ...]}], "errors": [...]}

Keys come in tree order.  Text keys are decoded as Latin-1 without their
trailing blanks; .mdx numbers and dates (day numbers) as floats, a blank
date as null.  A .cdx file does not say what type its keys are: give
NAME=N (number), NAME=D (date) or NAME=L (logical) after the path for tags
whose keys are not text.

Usage: indexfiles.py FILE [TAG=TYPE ...]
"""
import json
import struct
import sys

errors = []


def error(text):
    if len(errors) < 50:
        errors.append(text)


def cstring(data, start, limit):
    chunk = data[start:start + limit]
    end = chunk.find(b'\0')
    return (chunk if end < 0 else chunk[:end]).decode('latin-1').strip()


def check_order(tag, keys, descending):
    for (a, ra), (b, rb) in zip(keys, keys[1:]):
        if a is None or b is None:
            continue
        if (a > b and not descending) or (a < b and descending):
            error('tag %s: key %r (record %d) before %r (record %d)' % (tag, a, ra, b, rb))
            return


# --- .mdx -----------------------------------------------------------------

MDX_BLANK_DATE = 21474835648.0


def mdx_number(key):
    point = key[0] - 52
    count = (key[1] >> 2) & 0x1F
    negative = key[1] & 0x80
    digits = ''
    for i in range(count):
        byte = key[2 + i // 2]
        digits += str(byte >> 4 if i % 2 == 0 else byte & 0x0F)
    if not digits:
        return 0.0
    if point <= 0:
        text = '0.' + '0' * -point + digits
    elif point >= len(digits):
        text = digits + '0' * (point - len(digits))
    else:
        text = digits[:point] + '.' + digits[point:]
    value = float(text)
    return -value if negative else value


def read_mdx(data):
    if len(data) < 2048 or data[0] != 2:
        error('not a .mdx header')
        return []
    block = struct.unpack_from('<H', data, 22)[0]
    tag_count = struct.unpack_from('<H', data, 28)[0]
    entry_length = data[26]
    pages = struct.unpack_from('<I', data, 32)[0]
    if pages * 512 != len(data):
        error('header says %d pages, the file has %d' % (pages, len(data) // 512))
    tags = []
    names = []
    threads = []
    for i in range(tag_count):
        e = 544 + i * entry_length
        header_page = struct.unpack_from('<I', data, e)[0]
        name = cstring(data, e + 4, 11)
        names.append(name)
        threads.append((data[e + 16], data[e + 17], data[e + 18]))
        key_type = chr(data[e + 20])
        h = header_page * 512
        if h + block > len(data):
            error('tag %s: header outside the file' % name)
            continue
        root, _size = struct.unpack_from('<II', data, h)
        fmt = data[h + 8]
        if chr(data[h + 9]) != key_type:
            error('tag %s: key types differ' % name)
        key_length, per_block, _secondary, item = struct.unpack_from('<HHHH', data, h + 12)
        if item < key_length + 4 or item % 4:
            error('tag %s: key item length %d' % (name, item))
        if per_block * item + 12 > block:
            error('tag %s: %d keys do not fit a block' % (name, per_block))
        descending = bool(fmt & 0x08)
        tag = {'name': name, 'expression': cstring(data, h + 24, 220),
               'for': cstring(data, h + 762, block - 762) if data[h + 245] else '',
               'unique': bool(fmt & 0x40) or data[h + 23] != 0,
               'descending': descending, 'keys': []}
        first_leaf, last_leaf = struct.unpack_from('<II', data, h + 248)

        def decode(raw):
            if key_type == 'C':
                return raw.decode('latin-1').rstrip(' ')
            if key_type == 'N':
                return mdx_number(raw)
            day = struct.unpack('<d', raw)[0]
            return None if day == MDX_BLANK_DATE else day

        leaves = []

        def walk(page, depth, bound):
            at = page * 512
            if depth > 20 or page < 4 or at + block > len(data):
                error('tag %s: node page %d outside the file' % (name, page))
                return None
            count = struct.unpack_from('<I', data, at)[0]
            if 8 + count * item + 4 > block:
                error('tag %s: node %d holds %d keys' % (name, page, count))
                return None
            after = struct.unpack_from('<I', data, at + 8 + count * item)[0]
            last = None
            if after == 0:  # a leaf
                leaves.append(page)
                for k in range(count):
                    e = at + 8 + k * item
                    recno = struct.unpack_from('<I', data, e)[0]
                    raw = data[e + 4:e + 4 + key_length]
                    value = decode(raw)
                    if recno == 0:
                        error('tag %s: record number 0' % name)
                    tag['keys'].append([value, recno])
                    last = raw
                return last
            for k in range(count + 1):
                e = at + 8 + k * item
                child = struct.unpack_from('<I', data, e)[0]
                separator = data[e + 4:e + 4 + key_length] if k < count else bound
                below = walk(child, depth + 1, separator)
                if k < count and below != separator:
                    error('tag %s: separator in node %d is not the last key of its child'
                          % (name, page))
                last = below
            return last

        walk(root, 0, None)
        if leaves and (leaves[0] != first_leaf or leaves[-1] != last_leaf):
            error('tag %s: first/last leaf %d/%d, found %d/%d'
                  % (name, first_leaf, last_leaf, leaves[0], leaves[-1]))
        check_order(name, [(k, r) for k, r in tag['keys']], descending)
        tags.append(tag)

    # The tag table is a binary tree on the names (1-based entry numbers).
    def inorder(entry, seen):
        if entry == 0 or entry in seen or entry > len(names):
            return []
        seen.add(entry)
        left, right, _ = threads[entry - 1]
        return inorder(left, seen) + [names[entry - 1]] + inorder(right, seen)

    if names:
        ordered = inorder(1, set())
        if ordered != sorted(names):
            error('tag table tree gives %s' % ordered)
        for i, (left, right, parent) in enumerate(threads):
            for child in (left, right):
                if child and threads[child - 1][2] != i + 1:
                    error('tag table: entry %d does not point back to %d' % (child, i + 1))
    return tags


# --- .cdx -----------------------------------------------------------------

def cdx_walk(data, root, key_length, text, label):
    """Keys of a compact tree, [(bytes, record)], in tree order."""
    out = []
    levels = {}

    def leaf_keys(at):
        count = struct.unpack_from('<H', data, at + 2)[0]
        rec_mask = struct.unpack_from('<I', data, at + 14)[0]
        dup_mask, trail_mask, rec_bits, dup_bits, _trail_bits, size = data[at + 18:at + 24]
        if size < 1 or 24 + count * size > 512:
            error('%s: leaf at %d holds %d entries of %d bytes' % (label, at, count, size))
            return []
        keys = []
        previous = b' ' * key_length
        tail = 512
        used = 0
        for i in range(count):
            value = int.from_bytes(data[at + 24 + i * size:at + 24 + (i + 1) * size], 'little')
            recno = value & rec_mask
            dup = (value >> rec_bits) & dup_mask
            trail = (value >> (rec_bits + dup_bits)) & trail_mask
            take = key_length - dup - trail
            if take < 0:
                error('%s: entry %d of leaf %d is longer than the key' % (label, i, at))
                return keys
            tail -= take
            if tail < 24 + count * size:
                error('%s: leaf %d overflows' % (label, at))
                return keys
            key = previous[:dup] + data[at + tail:at + tail + take] + \
                (b' ' if text else b'\0') * trail
            if not text and trail:
                error('%s: a non-text key has trailing bytes cut' % label)
            keys.append((key, recno))
            previous = key
            used += size + take
        free = struct.unpack_from('<H', data, at + 12)[0]
        if free != 488 - used:
            error('%s: leaf %d says %d bytes free, has %d' % (label, at, free, 488 - used))
        return keys

    def walk(at, depth, is_root):
        if depth > 20 or at < 512 or at + 512 > len(data):
            error('%s: node at %d outside the file' % (label, at))
            return None
        attributes, count = struct.unpack_from('<HH', data, at)
        left, right = struct.unpack_from('<II', data, at + 4)
        levels.setdefault(depth, []).append((at, left, right))
        if bool(attributes & 1) != is_root:
            error('%s: node at %d has root flag %d' % (label, at, attributes & 1))
        if attributes & 2:
            keys = leaf_keys(at)
            out.extend(keys)
            return keys[-1] if keys else None
        if 12 + count * (key_length + 8) > 512 or count == 0:
            error('%s: interior node at %d holds %d keys' % (label, at, count))
            return None
        last = None
        for i in range(count):
            e = at + 12 + i * (key_length + 8)
            key = data[e:e + key_length]
            recno, child = struct.unpack_from('>II', data, e + key_length)
            below = walk(child, depth + 1, False)
            if below != (key, recno):
                error('%s: interior entry %d at %d is not the last key of its child'
                      % (label, i, at))
            last = (key, recno)
        return last

    walk(root, 0, True)
    for depth, nodes in levels.items():
        for i, (at, left, right) in enumerate(nodes):
            want_left = nodes[i - 1][0] if i else 0xFFFFFFFF
            want_right = nodes[i + 1][0] if i + 1 < len(nodes) else 0xFFFFFFFF
            if (left, right) != (want_left, want_right):
                error('%s: node at %d links to %x/%x' % (label, at, left, right))
    return out


def cdx_header(data, at):
    root, free = struct.unpack_from('<II', data, at)
    key_length = struct.unpack_from('<H', data, at + 12)[0]
    options = data[at + 14]
    descending = struct.unpack_from('<H', data, at + 502)[0] == 1
    for_length, _, key_length_expr = struct.unpack_from('<HHH', data, at + 506)
    expression = cstring(data, at + 512, key_length_expr)
    condition = cstring(data, at + 512 + key_length_expr, for_length) if options & 0x08 else ''
    if free != 0xFFFFFFFF:
        error('free list at %d is %x' % (at, free))
    return root, key_length, options, descending, expression, condition


def from_sortable(raw):
    bits = int.from_bytes(raw, 'big')
    bits = bits & ~(1 << 63) if bits & (1 << 63) else ~bits & ((1 << 64) - 1)
    return struct.unpack('<d', bits.to_bytes(8, 'little'))[0]


def read_cdx(data, types):
    if len(data) < 1024:
        error('not a .cdx header')
        return []
    root, key_length, options, _, _, _ = cdx_header(data, 0)
    if key_length != 10 or options & 0x60 != 0x60:
        error('directory header: key length %d, options %x' % (key_length, options))
    directory = cdx_walk(data, root, key_length, True, 'directory')
    names = [k.decode('latin-1').rstrip() for k, _ in directory]
    if names != sorted(names):
        error('directory names out of order: %s' % names)
    tags = []
    for (raw_name, offset), name in zip(directory, names):
        if offset + 1024 > len(data):
            error('tag %s: header outside the file' % name)
            continue
        root, key_length, options, descending, expression, condition = cdx_header(data, offset)
        kind = types.get(name, 'C')
        keys = cdx_walk(data, root, key_length, kind == 'C', 'tag ' + name)
        # The tree is always ascending; a descending tag is read backwards.
        for (a, ra), (b, rb) in zip(keys, keys[1:]):
            if (a, ra) > (b, rb):
                error('tag %s: keys out of order at record %d' % (name, rb))
                break
        if descending:
            keys = keys[::-1]

        def decode(raw):
            if kind == 'C':
                return raw.decode('latin-1').rstrip(' ')
            if kind == 'L':
                return raw.decode('latin-1')
            return from_sortable(raw)

        tags.append({'name': name, 'expression': expression, 'for': condition,
                     'unique': bool(options & 0x01), 'descending': descending,
                     'keys': [[decode(k), r] for k, r in keys]})
    return tags


def main():
    path = sys.argv[1]
    types = dict(arg.split('=', 1) for arg in sys.argv[2:])
    with open(path, 'rb') as f:
        data = f.read()
    tags = read_cdx(data, types) if path.lower().endswith('.cdx') else read_mdx(data)
    print(json.dumps({'tags': tags, 'errors': errors}))


main()
