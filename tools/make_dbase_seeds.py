#!/usr/bin/python3
"""Writes the seed inputs of fuzz_dbase into fuzz/corpus/dbase: five settings
bytes (see fuzz/fuzz_dbase.cpp), then a small table of a shape real exporters
write. Run from the top of the repository."""
import os
import struct

FIELDS = [(b'NAME', b'C', 10, 0), (b'PREIS', b'N', 8, 2), (b'AKTIV', b'L', 1, 0), (b'DATUM', b'D', 8, 0)]


def record(values, flag=b' '):
    data = b''.join(v.ljust(f[2])[:f[2]] for v, f in zip(values, FIELDS))
    return flag + data


RECORDS = [record([b'Meier', b'12.50', b'T', b'19961222']),
           record([b'M\x81ller', b'3.00', b'F', b'20010101'], b'*'),
           record([b'Null\0Byte', b'100.00', b'?', b'        ']),
           record([b'Letzter', b'-1.5', b'T', b'19990909'], b'\0')]


def version3(version=3, terminator=b'\r', records=RECORDS, fields=FIELDS, tail=b''):
    descriptors = b''.join(name.ljust(11, b'\0') + kind + b'\0' * 4 + bytes([width, decimals]) + b'\0' * 14
                           for name, kind, width, decimals in fields)
    header_length = 32 + len(descriptors) + len(terminator)
    record_length = 1 + sum(f[2] for f in fields)
    header = struct.pack('<B3BIHH20x', version, 96, 12, 22, len(records), header_length, record_length)
    return header + descriptors + terminator + b''.join(records) + tail


def version2():
    descriptors = b''.join(name.ljust(11, b'\0') + kind + bytes([width]) + b'\0\0' + bytes([decimals])
                           for name, kind, width, decimals in FIELDS)
    header = struct.pack('<BHxxxH', 2, len(RECORDS), 1 + sum(f[2] for f in FIELDS))
    return (header + descriptors + b'\r').ljust(521, b'\0') + b''.join(RECORDS)


SEEDS = {
    'v3-plain': (b'\x00\x00\x00\x02\x00', version3()),
    'v3-convert-all': (b'\xfc\x1a\x41\x05\x01', version3()),
    'v3-memo-ascii': (b'\x05\x09\x31\xff\x02', version3(0x83)),
    'v3-lf-end': (b'\x44\x02\x00\x01\x07', version3(terminator=b'\n')),
    'v3-eof-marker': (b'\x14\x05\x00\x03\x01', version3(tail=b'\x1a junk')),
    'v3-no-fields': (b'\x04\x00\x00\x00\x00', version3(records=[b' ', b'*'], fields=[])),
    'v2-table': (b'\x06\x03\x21\x02\x03', version2()),
}

os.makedirs('fuzz/corpus/dbase', exist_ok=True)
for name, (settings, table) in SEEDS.items():
    with open(os.path.join('fuzz/corpus/dbase', name), 'wb') as out:
        out.write(settings + table)
