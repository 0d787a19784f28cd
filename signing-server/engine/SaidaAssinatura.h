#pragma once
// Where a signature file goes. The output path given by the caller may be
// empty (beside the document), a folder ending in a separator, a file name or
// a full path; it is completed from the document's path and gets the
// signature's extension, ".p7s" attached or ".p7d" detached:
//
//   document /docs/a.pdf   output ""            -> /docs/a.pdf.p7s
//                          output /out/         -> /out/a.p7s
//                          output /out/b.p7s    -> /out/b.p7s
//                          output /out/b        -> /out/b.p7s
//                          output b.txt         -> /docs/b.txt.p7s
//                          output /out/b.P7S    -> /out/b.P7S.p7s  (the extension compares exactly)
//                          output /out          -> /out.p7s
//
// Both "/" and "\" separate folders (paths also come from Windows-made
// settings). An existing file of the resulting name is replaced (by writing a
// temporary file and renaming it) and keeps its mode; when the name is a
// symbolic link, the file the link leads to is the one replaced, and the link
// stays. An output never replaces one of the operation's inputs: the
// document signed, or the document a detached co-signature covers. When the
// name resolves to such an input (signing x.p7d detached beside itself, or a
// link to the document, say), the extension is appended once more.

#include <string>
#include <string_view>
#include <vector>

namespace orv::signing {

inline constexpr std::string_view EXTENSAO_ANEXADA = ".p7s";
inline constexpr std::string_view EXTENSAO_DESANEXADA = ".p7d";

inline std::string_view extensaoAssinatura(bool desanexada) {
    return desanexada ? EXTENSAO_DESANEXADA : EXTENSAO_ANEXADA;
}

// The output path by the rules above, before the inputs are protected.
std::string caminhoSaidaAssinatura(std::string_view documento, std::string_view caminho, std::string_view extensao);

// True when both paths name the same existing file (the same file reached
// through another spelling, a link or a hard link included), or are the same
// text.
bool mesmoArquivo(const std::string& a, const std::string& b);

// `saida`, or `saida` with `extensao` appended as often as needed, so that it
// names none of `entradas`.
std::string saidaDistintaDasEntradas(std::string saida, const std::vector<std::string>& entradas,
                                     std::string_view extensao);

}  // namespace orv::signing
