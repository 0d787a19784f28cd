# Fills the seed corpora of the certificate-library fuzz targets from the test
# PKI. Run at build time:
#   cmake -DPKI=<pki dir> -DCORPUS=<corpus root> -DNOMES=<name seed helper> -P SementesFuzz.cmake
foreach(alvo fuzz_certificado fuzz_crl fuzz_nome fuzz_arquivo_crl fuzz_pacote)
  file(REMOVE_RECURSE "${CORPUS}/${alvo}")
  file(MAKE_DIRECTORY "${CORPUS}/${alvo}")
endforeach()

file(GLOB certificados_der "${PKI}/*.der")
file(GLOB certificados_pem "${PKI}/*.pem")
list(FILTER certificados_pem EXCLUDE REGEX "(chain|\\.crl)\\.pem$")
file(GLOB crls_der "${PKI}/*.crl")
file(GLOB crls_pem "${PKI}/*.crl.pem")

file(COPY ${certificados_der} ${certificados_pem} DESTINATION "${CORPUS}/fuzz_certificado")
file(COPY ${crls_der} ${crls_pem} DESTINATION "${CORPUS}/fuzz_crl")
file(COPY ${crls_der} ${crls_pem} DESTINATION "${CORPUS}/fuzz_arquivo_crl")

# Inputs that once made a target fail stay among its seeds (corpus/<target>/
# beside this script), so that every pass runs them again.
foreach(alvo fuzz_certificado fuzz_crl fuzz_nome fuzz_arquivo_crl fuzz_pacote)
  file(GLOB guardadas "${CMAKE_CURRENT_LIST_DIR}/corpus/${alvo}/*")
  if(guardadas)
    file(COPY ${guardadas} DESTINATION "${CORPUS}/${alvo}")
  endif()
endforeach()

execute_process(COMMAND "${NOMES}" "${CORPUS}/fuzz_nome" ${certificados_pem} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "name seeds: ${r}")
endif()

# Bundle files: one with a record per store word, one with the hexadecimal
# split over lines, one with an unclosed record.
set(texto "")
set(i 0)
foreach(palavra ca normal root)
  list(GET certificados_der ${i} der)
  file(READ "${der}" hex HEX)
  string(APPEND texto "<<${palavra}><certificado ${i}><${hex}>>\r\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${CORPUS}/fuzz_pacote/tres.cer" "${texto}")
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\r\n" linhas "${texto}")
file(WRITE "${CORPUS}/fuzz_pacote/linhas.cer" "${linhas}")
file(WRITE "${CORPUS}/fuzz_pacote/aberto.cer" "<<ca><x><3082>")
