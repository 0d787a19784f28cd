#!/usr/bin/env python3
"""Compiles the translated-text data files into one C++ header and source.

Each data file (*.tsv, UTF-8) holds one entry per line:

    Identifier<TAB>Portuguese<TAB>English<TAB>Spanish[<TAB>flags]

Cells are kept exactly, blanks included; the escapes \\r, \\n, \\t and \\\\
write CR, LF, TAB and a backslash. Lines that are empty or start with '#'
are comments. A cell may be empty only when the flags column names its
language ("en", "es", or "en,es"): an empty cell nobody asked for is an error,
and so is an identifier given twice.

usage: gerar_textos.py OUT_HEADER OUT_SOURCE DATA_FILE...
"""
import os
import re
import sys

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
LANGS = ("pt", "en", "es")


def unescape(cell, where):
    out = []
    i = 0
    while i < len(cell):
        c = cell[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(cell):
            raise SystemExit(f"{where}: a lone backslash ends the cell")
        nxt = cell[i + 1]
        table = {"r": "\r", "n": "\n", "t": "\t", "\\": "\\"}
        if nxt not in table:
            raise SystemExit(f"{where}: unknown escape \\{nxt}")
        out.append(table[nxt])
        i += 2
    return "".join(out)


def c_literal(text):
    """A C++ string literal holding the UTF-8 bytes of text."""
    parts = []
    for b in text.encode("utf-8"):
        if b == 0x5C:
            parts.append("\\\\")
        elif b == 0x22:
            parts.append('\\"')
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' escaped: no trigraphs
            parts.append(chr(b))
        else:
            parts.append("\\%03o" % b)
    return '"' + "".join(parts) + '"'


def read_entries(paths):
    entries = []
    seen = {}
    for path in sorted(paths, key=os.path.basename):
        group = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8", newline="") as f:
            for number, line in enumerate(f, 1):
                where = f"{path}:{number}"
                line = line.rstrip("\n")
                if line.endswith("\r"):
                    raise SystemExit(f"{where}: write CR as \\r inside a cell, not as a line end")
                if not line.strip() or line.startswith("#"):
                    continue
                cols = line.split("\t")
                if len(cols) not in (4, 5):
                    raise SystemExit(f"{where}: {len(cols)} columns; want identifier, pt, en, es[, flags]")
                ident = cols[0]
                if not IDENT.match(ident):
                    raise SystemExit(f"{where}: '{ident}' is not an identifier")
                if ident in seen:
                    raise SystemExit(f"{where}: '{ident}' already given at {seen[ident]}")
                seen[ident] = where
                flags = set(x.strip() for x in cols[4].split(",")) if len(cols) == 5 and cols[4].strip() else set()
                unknown = flags - {"en", "es"}
                if unknown:
                    raise SystemExit(f"{where}: unknown flags {sorted(unknown)}")
                cells = [unescape(c, where) for c in cols[1:4]]
                if cells[0] == "":
                    raise SystemExit(f"{where}: the Portuguese cell of '{ident}' is empty")
                for lang, cell in zip(LANGS[1:], cells[1:]):
                    if cell == "" and lang not in flags:
                        raise SystemExit(f"{where}: the {lang} cell of '{ident}' is empty; flag it '{lang}' if that is meant")
                    if cell != "" and lang in flags:
                        raise SystemExit(f"{where}: '{ident}' is flagged '{lang}' but that cell holds text")
                entries.append((group, ident, cells, sorted(flags)))
    return entries


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    header, source, data = argv[1], argv[2], argv[3:]
    entries = read_entries(data)
    h = ["// Generated from desktop/core/texts/*.tsv by gerar_textos.py; do not edit.",
         "#pragma once", "#include <cstddef>", '#include "desktop/core/texts/TextoIdioma.h"', "",
         "namespace orv::idioma {", ""]
    for group, ident, _, _ in entries:
        h.append(f"extern const TTextoIdioma {ident};  // {group}")
    h += ["",
          "// Every entry with its identifier and group, in file order, for tests",
          "// and the gallery. `vaziosPermitidos` names the cells left empty on",
          "// purpose (\"en\", \"es\" or \"en,es\").",
          "struct EntradaTabela { const char* identificador; const char* grupo;",
          "                       const TTextoIdioma* texto; const char* vaziosPermitidos; };",
          "extern const EntradaTabela TabelaTextos[];",
          f"inline constexpr std::size_t QuantidadeTextos = {len(entries)};",
          "", "}  // namespace orv::idioma", ""]
    c = ["// Generated from desktop/core/texts/*.tsv by gerar_textos.py; do not edit.",
         '#include "desktop/core/texts/Textos.h"', "", "namespace orv::idioma {", ""]
    for _, ident, cells, _ in entries:
        c.append(f"const TTextoIdioma {ident} = {{{{{', '.join(c_literal(x) for x in cells)}}}}};")
    c += ["", "const EntradaTabela TabelaTextos[] = {"]
    for group, ident, _, flags in entries:
        c.append(f'    {{"{ident}", "{group}", &{ident}, "{",".join(flags)}"}},')
    if not entries:
        c.append('    {"", "", nullptr, ""},')
    c += ["};", "", "}  // namespace orv::idioma", ""]
    for path, lines in ((header, h), (source, c)):
        text = "\n".join(lines)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:  # keep the time stamp when nothing changed
            os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main(sys.argv)
