#!/usr/bin/env python3
"""Writes single_byte_reference.txt: bytes 0x80-0xFF of each single-byte encoding that quarn
decodes from a table of its own, as the WHATWG Encoding Standard decodes them.

The values come from Python's codecs, which are built from the Unicode and vendor mapping
files, not from quarn's tables. Where the standard's index differs from Python's codec, the
standard's value is written instead; EXCEPTIONS lists each such byte with the reason.
Run it again only to add an encoding; review every line it changes.

    python3 make_single_byte_reference.py > single_byte_reference.txt
"""

import sys
import unicodedata

# (charset label, Python codec), in the order of the standard's list of encodings.
ENCODINGS = [
    ("iso-8859-7", "iso8859_7"),
    ("iso-8859-8", "iso8859_8"),
    ("iso-8859-8-i", "iso8859_8"),  # the same index; only the text direction differs
    ("iso-8859-10", "iso8859_10"),
    ("iso-8859-14", "iso8859_14"),
    ("iso-8859-16", "iso8859_16"),
    ("koi8-u", "koi8_u"),
    ("macintosh", "mac_roman"),
    ("windows-1255", "cp1255"),
    ("windows-1258", "cp1258"),
]

# The windows-* indexes of the standard give each byte 0x80-0x9F that Microsoft's table
# leaves undefined the C1 control of the same value (as index-windows-1252 does for 0x81,
# 0x8D, 0x8F, 0x90 and 0x9D); Python's cp125x codecs reject those bytes.
C1_REASON = "undefined in Microsoft's table, the C1 control in the standard's index"
C1_BYTES = {
    "windows-1255": [0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F],
    "windows-1258": [0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E],
}

# label -> {byte: (code point, reason)}
EXCEPTIONS = {
    "koi8-u": {
        # The standard has one encoding for the labels koi8-u and koi8-ru: KOI8-U with the
        # Belarusian short u of KOI8-RU where RFC 2319 (Python's koi8_u) keeps two box
        # drawing characters of KOI8-R.
        0xAE: (0x045E, "KOI8-RU's small short u, not RFC 2319's U+255D"),
        0xBE: (0x040E, "KOI8-RU's capital short u, not RFC 2319's U+256C"),
    },
    "windows-1255": {
        # Microsoft's current code page 1255 assigns 0xCA; Unicode's older CP1255.TXT, which
        # Python's cp1255 follows, leaves it undefined. The standard follows Microsoft.
        0xCA: (0x05BA, "Microsoft's current table; undefined in Unicode's CP1255.TXT"),
        **{byte: (byte, C1_REASON) for byte in C1_BYTES["windows-1255"]},
    },
    "windows-1258": {byte: (byte, C1_REASON) for byte in C1_BYTES["windows-1258"]},
}


def python_value(codec, byte):
    try:
        return ord(bytes([byte]).decode(codec))
    except UnicodeDecodeError:
        return None


def main():
    out = sys.stdout
    out.write("# Made by make_single_byte_reference.py (Python %d.%d codecs): see there for how,\n"
              "# and for the reason behind each line marked \"standard:\".\n"
              "# label byte code point (\"-\": unassigned, decoded as U+FFFD)  # character\n"
              % sys.version_info[:2])
    for label, codec in ENCODINGS:
        exceptions = EXCEPTIONS.get(label, {})
        for byte in range(0x80, 0x100):
            value = python_value(codec, byte)
            note = ""
            if byte in exceptions:
                standard, reason = exceptions[byte]
                assert standard != value, (label, hex(byte), "not an exception")
                value = standard
                note = "  standard: " + reason
            name = "unassigned" if value is None else unicodedata.name(chr(value), "<control>")
            shown = "-" if value is None else "%04X" % value
            out.write("%s %02X %s  # %s%s\n" % (label, byte, shown, name, note))


if __name__ == "__main__":
    main()
