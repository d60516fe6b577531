#!/usr/bin/python3
"""The peer of the dBase reader and the dBase conversion pass: the same table
read with dbfread.

  dbfread_peer.py lines TABLE OUTPUT   one line per record that is not deleted:
                                       its fields' bytes, zero bytes as blanks, CR LF
  dbfread_peer.py values TABLE         one line per record, the ones not deleted
                                       first: L or D, then for each field a bar and
                                       the hex digits of its bytes up to a zero byte
"""
import sys

from dbfread import DBF


def write_lines(table_name, output_name):
    table = DBF(table_name, raw=True)
    with open(output_name, 'wb') as out:
        for record in table:
            out.write(b''.join(record.values()).replace(b'\0', b' ') + b'\r\n')


def print_values(table_name):
    table = DBF(table_name, raw=True)
    for kind, records in (('L', table), ('D', table.deleted)):
        for record in records:
            print(kind + ''.join('|' + value.split(b'\0')[0].hex() for value in record.values()))


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == 'lines':
        write_lines(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == 'values':
        print_values(sys.argv[2])
    else:
        sys.exit(__doc__)
