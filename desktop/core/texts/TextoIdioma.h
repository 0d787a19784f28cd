#pragma once
// One entry of the translated-text table: the same text in Portuguese,
// English and Spanish, exactly as shown (leading and trailing blanks and line
// breaks included). An empty cell is an empty text; there is no fallback to
// another language.
//
// The entries themselves are generated from the UTF-8 data files beside this
// header (one per window group) into "desktop/core/texts/Textos.h", one named
// constant per entry, so that a missing entry is a build error.

namespace orv::idioma {

// 1 Portuguese, 2 English, 3 Spanish.
enum Idioma : int { Portugues = 1, Ingles = 2, Espanhol = 3 };

struct TTextoIdioma {
  const char* celula[3];  // UTF-8: [0] Portuguese, [1] English, [2] Spanish

  // The text in `idioma` (1 to 3). A number outside the three cells reads as
  // Portuguese, as the message box does with its own language number: the
  // table is never read outside its cells.
  constexpr const char* operator[](int idioma) const {
    return (idioma >= 1 && idioma <= 3) ? celula[idioma - 1] : celula[0];
  }
};

// The language in force for the whole process: zero until the start-up
// settings are read, then 1, 2 or 3. Only the main thread reads or sets it.
extern int IdiomaAtual;

// The entry's text in the language in force.
inline const char* texto(const TTextoIdioma& entrada) { return entrada[IdiomaAtual]; }

}  // namespace orv::idioma
