#!/usr/bin/env python3
"""Writes a certificate bundle file (certificados.cer, certificadosICPBrasil.cer).

The bundle is 8-bit text holding one record per certificate:

    <<store><description><DER as upper-case hexadecimal>>CR LF

store is "root", "ca" or "normal"; the description is the certificate's file
name without extension (it may not hold '<' or '>').

usage: gerar_pacote_certificados.py OUT STORE DER_FILE...
"""
import os
import sys


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    out, store, ders = argv[1], argv[2], sorted(argv[3:], key=os.path.basename)
    if store not in ("root", "ca", "normal"):
        raise SystemExit(f"unknown store word {store!r}")
    records = []
    for path in ders:
        with open(path, "rb") as f:
            der = f.read()
        if not der or der[0] != 0x30:
            raise SystemExit(f"{path}: not a DER certificate")
        name = os.path.splitext(os.path.basename(path))[0]
        if "<" in name or ">" in name:
            raise SystemExit(f"{path}: '<' or '>' in the name")
        records.append(f"<<{store}><{name}><{der.hex().upper()}>>\r\n")
    data = "".join(records).encode("ascii")
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv)
