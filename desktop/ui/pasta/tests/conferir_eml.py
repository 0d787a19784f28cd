#!/usr/bin/env python3
"""Reads an .eml back with Python's own e-mail parser (an implementation
independent of ours) and checks it against the files it should carry.

    conferir_eml.py MESSAGE.eml SUBJECT FILE...

Checks: the message parses without defects in its MIME structure; the
headers X-Unsent, To, Cc, Subject, Date and MIME-Version; a text body with
one line per file name; one attachment per file, in order, whose file name is
the file's name and whose decoded bytes equal the file's bytes. Prints what
differs and exits 1; exits 0 when everything matches.
"""
import email
import email.policy
import os
import sys


def main():
    eml, assunto, arquivos = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(eml, "rb") as f:
        bruto = f.read()
    problemas = []
    if b"\r\n" not in bruto or bruto.replace(b"\r\n", b"").find(b"\n") != -1:
        problemas.append("lines must end with CR LF")
    if any(len(linha) > 998 for linha in bruto.split(b"\r\n")):
        problemas.append("a line is longer than 998 characters")
    msg = email.message_from_bytes(bruto, policy=email.policy.default)
    if msg["X-Unsent"] != "1":
        problemas.append("X-Unsent: %r" % msg["X-Unsent"])
    if msg["MIME-Version"] != "1.0":
        problemas.append("MIME-Version: %r" % msg["MIME-Version"])
    if msg["Date"] is None or msg["Date"].datetime is None:
        problemas.append("no readable Date")
    if str(msg["Subject"]) != assunto:
        problemas.append("Subject: %r" % str(msg["Subject"]))
    para = msg["To"].addresses
    if len(para) != 1 or para[0].display_name != "PARA" or para[0].addr_spec != "destinatario":
        problemas.append("To: %r" % str(msg["To"]))
    cc = msg["Cc"].addresses
    if len(cc) != 1 or cc[0].display_name != "CC":
        problemas.append("Cc: %r" % str(msg["Cc"]))
    if not msg.is_multipart() or msg.get_content_type() != "multipart/mixed":
        problemas.append("not multipart/mixed: %s" % msg.get_content_type())
    corpo = msg.get_body(preferencelist=("plain",))
    if corpo is None:
        problemas.append("no text body")
    else:
        linhas = corpo.get_content().replace("\r\n", "\n").split("\n")
        esperado = [os.path.basename(a) for a in arquivos] + [""]
        if linhas != esperado:
            problemas.append("body lines %r, expected %r" % (linhas, esperado))
    anexos = list(msg.iter_attachments())
    if len(anexos) != len(arquivos):
        problemas.append("%d attachments, expected %d" % (len(anexos), len(arquivos)))
    for anexo, arquivo in zip(anexos, arquivos):
        if anexo.get_filename() != os.path.basename(arquivo):
            problemas.append("attachment name %r, expected %r" % (anexo.get_filename(), os.path.basename(arquivo)))
        if anexo["Content-Transfer-Encoding"] != "base64":
            problemas.append("attachment encoding %r" % anexo["Content-Transfer-Encoding"])
        with open(arquivo, "rb") as f:
            if anexo.get_payload(decode=True) != f.read():
                problemas.append("attachment %r differs from the file" % os.path.basename(arquivo))
    for parte in msg.walk():
        for defeito in parte.defects:
            problemas.append("defect: %s" % type(defeito).__name__)
    for p in problemas:
        print(p)
    return 1 if problemas else 0


if __name__ == "__main__":
    sys.exit(main())
