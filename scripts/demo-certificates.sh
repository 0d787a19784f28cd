#!/usr/bin/env bash
# The demo PKI of the run command, written into a folder:
#
#   demo-certificates.sh DIR
#
# root.pem/.key    "CN=OrvSigner Demo Root" (ten years)
# signer.pem/.key  "CN=OrvSigner Demo Signer", shaped like an ICP-Brasil A1
#                  certificate of a person (see below)
# signer.p12       the signer with its key, protected by the text in `password`
# tsa.pem/.key     "CN=OrvSigner Demo TSA", the demo time-stamping authority
# root.crl         an empty CRL of the root, so that a revocation check of the
#                  signer has an answer
#
# None of these is an ICP-Brasil certificate, and nothing they sign has legal
# value. The keys are written 0600 (umask 077); the caller keeps or wipes them.
set -euo pipefail
work=$1
demo_subject="OrvSigner Demo Signer"
tsa_subject="OrvSigner Demo TSA"
umask 077
mkdir -p "$work"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -subj "/O=OrvSigner Demo/CN=OrvSigner Demo Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/root.key" -out "$work/root.pem" 2>/dev/null
# The demo signer in the form of an ICP-Brasil A1 certificate of a person,
# as the program's checker reads one: the key usages an A1 has, one year
# of validity, an A1 policy (2.16.76.1.2.1.*) whose notice says it is a
# demo without legal value, and the holder's data as the other-name
# 2.16.76.1.3.1 (birth date, CPF, NIS, RG and its issuer: 8+11+11+15+6
# characters). The CPF is the checksum-valid example number 111.444.777-35;
# every other field is zeros or "DEMO". Still a demo: its root is no
# ICP-Brasil root, and the checker says so.
openssl req -new -newkey rsa:2048 -nodes \
  -subj "/C=BR/O=OrvSigner Demo/OU=Demonstracao sem valor legal/CN=$demo_subject" \
  -keyout "$work/signer.key" -out "$work/signer.csr" 2>/dev/null
holder="01012000""11144477735""00000000000""000000000000000""DEMODF"
[ "${#holder}" = 51 ] || { echo "demo-certificates.sh: the demo holder data is not 51 characters" >&2; exit 1; }
cat >"$work/signer.ext" <<EXT
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
certificatePolicies = @demo_a1
subjectAltName = @demo_names
[ demo_names ]
otherName.1 = 2.16.76.1.3.1;FORMAT:HEX,OCTETSTRING:$(printf '%s' "$holder" | od -An -tx1 | tr -d ' \n')
[ demo_a1 ]
policyIdentifier = 2.16.76.1.2.1.99
userNotice.1 = @demo_notice
[ demo_notice ]
explicitText = "OrvSigner demo certificate: no legal value / certificado de demonstracao sem valor legal"
EXT
openssl x509 -req -in "$work/signer.csr" -CA "$work/root.pem" -CAkey "$work/root.key" -CAcreateserial \
  -days 365 -sha256 -extfile "$work/signer.ext" -out "$work/signer.pem" 2>/dev/null
# The demo time-stamping authority: the purpose marked critical, as RFC 3161
# asks of an authority's certificate.
openssl req -new -newkey rsa:2048 -nodes -subj "/O=OrvSigner Demo/CN=$tsa_subject" \
  -keyout "$work/tsa.key" -out "$work/tsa.csr" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature,nonRepudiation" \
  "extendedKeyUsage=critical,timeStamping" "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" \
  >"$work/tsa.ext"
openssl x509 -req -in "$work/tsa.csr" -CA "$work/root.pem" -CAkey "$work/root.key" -CAcreateserial \
  -days 1825 -sha256 -extfile "$work/tsa.ext" -out "$work/tsa.pem" 2>/dev/null
openssl rand -hex 16 >"$work/password"
openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.pem" -name "$demo_subject" \
  -passout "file:$work/password" -out "$work/signer.p12"
: >"$work/index.txt"
echo 01 >"$work/crlnumber"
printf '%s\n' "[ca]" "default_ca = demo" "[demo]" "database = $work/index.txt" \
  "crlnumber = $work/crlnumber" "default_md = sha256" "default_crl_days = 3650" >"$work/ca.cnf"
openssl ca -batch -gencrl -config "$work/ca.cnf" -keyfile "$work/root.key" -cert "$work/root.pem" \
  -out "$work/root.crl" 2>/dev/null
