#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes I/Q recordings with Python's own struct, json and tarfile, so that the
readers are checked against a writer that shares none of their code.

    iqfiles.py FORM PATH FORMAT FRAMES [key=value ...]

FORM is sigmf (PATH.sigmf-meta and PATH.sigmf-data), archive (PATH, a .sigmf tar),
wav, rf64 or raw. Sample n holds the components k = (37 n) % 201 - 100 (I) and
(91 n) % 201 - 100 (Q), stored as FORMAT keeps a component of value k/128: floats k/128,
ci8 k, ci16 256 k, ci32 2^24 k, cu8 k + 128, cu16 256 k + 32768.
Keys: rate, centre, datetime (SigMF), captures (SigMF: "start@frequency@datetime;..."),
auxi (wav: "binary@centre@Y-M-D-h-m-s-ms" or "xml@centre@unixseconds"), cut (bytes
dropped from the end), tarformat (ustar, gnu, pax), member (archive member folder).
"""
import io
import json
import struct
import sys
import tarfile


def component(k, fmt):
    kind = fmt[1]
    bits = int(fmt[2:].split('_')[0])
    order = '>' if fmt.endswith('_be') else '<'
    if kind == 'f':
        return struct.pack(order + ('f' if bits == 32 else 'd'), k / 128)
    if kind == 'i':
        value = k << (bits - 8)
        return value.to_bytes(bits // 8, 'big' if order == '>' else 'little', signed=True)
    value = (k << (bits - 8)) + (1 << (bits - 1))
    return value.to_bytes(bits // 8, 'big' if order == '>' else 'little', signed=False)


def samples(fmt, frames):
    out = io.BytesIO()
    for n in range(frames):
        out.write(component((37 * n) % 201 - 100, fmt))
        out.write(component((91 * n) % 201 - 100, fmt))
    return out.getvalue()


def sigmf_meta(fmt, keys):
    meta = {
        'global': {'core:datatype': fmt, 'core:sample_rate': float(keys.get('rate', 250000)),
                   'core:version': '1.0.0'},
        'captures': [],
        'annotations': [],
    }
    if 'captures' in keys:
        for part in keys['captures'].split(';'):
            start, frequency, when = part.split('@')
            capture = {'core:sample_start': int(start)}
            if frequency:
                capture['core:frequency'] = float(frequency)
            if when:
                capture['core:datetime'] = when
            meta['captures'].append(capture)
    else:
        capture = {'core:sample_start': 0}
        if 'centre' in keys:
            capture['core:frequency'] = float(keys['centre'])
        if 'datetime' in keys:
            capture['core:datetime'] = keys['datetime']
        meta['captures'].append(capture)
    return json.dumps(meta, indent=2).encode()


def chunk(name, payload):
    data = name + struct.pack('<I', len(payload)) + payload
    return data + (b'\0' if len(payload) % 2 else b'')


def auxi_payload(spec):
    form, centre, when = spec.split('@')
    if form == 'binary':
        y, mo, d, h, mi, s, ms = (int(x) for x in when.split('-'))
        start = struct.pack('<8H', y, mo, 0, d, h, mi, s, ms)
        return start + start + struct.pack('<9I', int(centre), 0, 0, 0, 0, 0, 0, 0, 0)
    xml = ('<?xml version="1.0"?><SDR-XML-Root Description="Saved recording data">'
           '<Definition RadioCenterFreq="%s" SampleRate="250000" UTCSeconds="%s" />'
           '</SDR-XML-Root>' % (centre, when))
    return b'\xff\xfe' + xml.encode('utf-16-le') + b'\0\0'


def wav(fmt, data, keys, rf64):
    bits = int(fmt[2:].split('_')[0])
    tag = 3 if fmt[1] == 'f' else 1
    rate = int(keys.get('rate', 250000))
    fmt_chunk = chunk(b'fmt ', struct.pack('<HHIIHH', tag, 2, rate, rate * bits // 4, bits // 4, bits))
    body = fmt_chunk
    if 'auxi' in keys:
        body += chunk(b'auxi', auxi_payload(keys['auxi']))
    if rf64:
        ds64 = chunk(b'ds64', struct.pack('<QQQI', 0, len(data), len(data) * 4 // bits, 0))
        return b'RF64' + struct.pack('<I', 0xFFFFFFFF) + b'WAVE' + ds64 + body + \
            b'data' + struct.pack('<I', 0xFFFFFFFF) + data
    riff = b'WAVE' + body + b'data' + struct.pack('<I', len(data)) + data
    return b'RIFF' + struct.pack('<I', len(riff)) + riff


def add(archive, name, payload):
    info = tarfile.TarInfo(name)
    info.size = len(payload)
    archive.addfile(info, io.BytesIO(payload))


def main():
    form, path, fmt, frames = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    keys = dict(arg.split('=', 1) for arg in sys.argv[5:])
    data = samples(fmt, frames)
    cut = int(keys.get('cut', 0))
    if form == 'sigmf':
        with open(path + '.sigmf-meta', 'wb') as f:
            f.write(sigmf_meta(fmt, keys))
        with open(path + '.sigmf-data', 'wb') as f:
            f.write(data[:len(data) - cut])
    elif form == 'archive':
        formats = {'ustar': tarfile.USTAR_FORMAT, 'gnu': tarfile.GNU_FORMAT,
                   'pax': tarfile.PAX_FORMAT}
        folder = keys.get('member', 'pass')
        out = io.BytesIO()
        with tarfile.open(fileobj=out, mode='w', format=formats[keys.get('tarformat', 'pax')]) as tar:
            base = folder.rsplit('/', 1)[-1]
            add(tar, folder + '/' + base + '.sigmf-meta', sigmf_meta(fmt, keys))
            add(tar, folder + '/' + base + '.sigmf-data', data)
        archive = out.getvalue()
        with open(path, 'wb') as f:
            f.write(archive[:len(archive) - cut])
    elif form in ('wav', 'rf64'):
        whole = wav(fmt, data, keys, form == 'rf64')
        with open(path, 'wb') as f:
            f.write(whole[:len(whole) - cut])
    else:
        with open(path, 'wb') as f:
            f.write(data[:len(data) - cut])


if __name__ == '__main__':
    main()
