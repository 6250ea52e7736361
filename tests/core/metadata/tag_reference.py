#!/usr/bin/python3
"""The reference reader and writer of the container tag tests (mutagen).

  tag_reference.py set FILE KEY=VALUE...   sets text fields (generic names below)
  tag_reference.py picture FILE            adds a front cover of 4 bytes "PICT"
  tag_reference.py custom FILE VALUE       sets a field the player never edits
  tag_reference.py dump FILE               prints KEY=VALUE lines, sorted, plus
                                           "pictures=N", "custom=VALUE", "length_ms=N"
"""
import sys

import mutagen
from mutagen.apev2 import APEBinaryValue, APEValue, BINARY
from mutagen.flac import FLAC, Picture
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm

MP4_KEYS = {"title": "\xa9nam", "artist": "\xa9ART", "album": "\xa9alb", "date": "\xa9day",
            "genre": "\xa9gen", "comment": "\xa9cmt", "lyrics": "\xa9lyr"}
APE_KEYS = {"title": "Title", "artist": "Artist", "album": "Album", "date": "Year",
            "genre": "Genre", "comment": "Comment", "tracknumber": "Track", "lyrics": "Lyrics"}
MP4_CUSTOM = "----:com.apple.iTunes:MIRAVONTEST"


def kind(f):
    name = type(f).__name__
    if name == "MP4":
        return "mp4"
    if name in ("MonkeysAudio", "WavPack"):
        return "ape"
    return "vorbis"


def open_file(path):
    f = mutagen.File(path)
    if f is None:
        sys.exit("not a known file: " + path)
    if f.tags is None:
        f.add_tags()
    return f


def set_field(f, key, value):
    k = kind(f)
    if k == "mp4":
        if key == "tracknumber":
            f.tags["trkn"] = [(int(value), 0)]
        else:
            f.tags[MP4_KEYS[key]] = [value]
    elif k == "ape":
        f.tags[APE_KEYS[key]] = value
    else:
        f.tags[key] = [value]


def dump(f):
    k = kind(f)
    out = {}
    if k == "mp4":
        for key, atom in MP4_KEYS.items():
            if atom in f.tags:
                out[key] = f.tags[atom][0]
        if "trkn" in f.tags:
            out["tracknumber"] = str(f.tags["trkn"][0][0])
        out["pictures"] = len(f.tags.get("covr", []))
        if MP4_CUSTOM in f.tags:
            out["custom"] = bytes(f.tags[MP4_CUSTOM][0]).decode()
    elif k == "ape":
        for key, item in APE_KEYS.items():
            if item in f.tags:
                out[key] = str(f.tags[item])
        out["pictures"] = 1 if "Cover Art (Front)" in f.tags else 0
        if "MiravonTest" in f.tags:
            out["custom"] = str(f.tags["MiravonTest"])
    else:
        for key in ("title", "artist", "album", "date", "genre", "comment", "tracknumber",
                    "lyrics", "description"):
            if key in f.tags:
                out[key] = f.tags[key][0]
        pictures = len(f.pictures) if isinstance(f, FLAC) else len(
            f.tags.get("metadata_block_picture", []))
        out["pictures"] = pictures
        if "miravontest" in f.tags:
            out["custom"] = f.tags["miravontest"][0]
    out["length_ms"] = int(round(f.info.length * 1000))
    for key in sorted(out):
        print("%s=%s" % (key, out[key]))


def main():
    command, path = sys.argv[1], sys.argv[2]
    f = open_file(path)
    if command == "dump":
        dump(f)
        return
    if command == "set":
        for pair in sys.argv[3:]:
            key, value = pair.split("=", 1)
            set_field(f, key, value)
    elif command == "custom":
        value = sys.argv[3]
        k = kind(f)
        if k == "mp4":
            f.tags[MP4_CUSTOM] = [MP4FreeForm(value.encode())]
        elif k == "ape":
            f.tags["MiravonTest"] = value
        else:
            f.tags["miravontest"] = [value]
    elif command == "picture":
        k = kind(f)
        if k == "mp4":
            f.tags["covr"] = [MP4Cover(b"\x89PNG\r\n\x1a\nPICT", MP4Cover.FORMAT_PNG)]
        elif k == "ape":
            f.tags["Cover Art (Front)"] = APEValue(b"cover.png\x00PICT", BINARY)
        elif isinstance(f, FLAC):
            p = Picture()
            p.type, p.mime, p.data = 3, "image/png", b"PICT"
            f.add_picture(p)
        else:
            import base64
            p = Picture()
            p.type, p.mime, p.data = 3, "image/png", b"PICT"
            f.tags["metadata_block_picture"] = [base64.b64encode(p.write()).decode()]
    f.save()


if __name__ == "__main__":
    main()
