#!/usr/bin/env bash
# cenarios-revogacao.sh <test-pki-dir> <outdir>
#
# Run at build time (certificate-library/tests/CMakeLists.txt); the folder is
# wiped and made again whenever the script or the test PKI changes.
#
# Certificates and CRLs for the revocation table, made with the openssl
# command line over the shared test PKI (root-ca and intermediate-ca with
# their keys). Every CRL is valid 2020-01-01..2099-01-01; every end entity
# 2020-01-01..2099-01-01. Revocations are dated 2030-06-15 12:00:00Z so that
# a check at an earlier date sees the certificate not yet revoked.
#
#   leaf-uri     under intermediate-ca, CRL distribution point a URI
#   leaf-rel     distribution point nameRelativeToCRLIssuer CN=Particao 1
#   leaf-dir     distribution point fullName dirName <intermediate>/CN=Particao 1
#   leaf-hold    revoked with reason certificateHold in base.crl
#   ica-r2       intermediate-ca's name again, another key (key rollover),
#                keyCertSign+cRLSign, under root-ca
#   ica-semcrl   intermediate-ca's name again, another key, keyCertSign only
#   ca-semcrl    a CA of its own name whose key usage lacks cRLSign, and
#   leaf-semcrl  an end entity under it
#
#   base.crl         intermediate-ca, number 10: leaf-uri, leaf-rel, leaf-dir
#                    revoked; leaf-hold on hold; a freshestCRL pointer (openssl
#                    looks for deltas only then)
#   idp-rel.crl      the same entries, IDP nameRelativeToCRLIssuer CN=Particao 1
#   idp-dir.crl      the same entries, IDP fullName dirName .../CN=Particao 1
#   idp-rel-outra.crl  IDP nameRelativeToCRLIssuer CN=Particao 2
#   delta.crl        delta over number 10 (number 11): leaf-person2 revoked,
#                    leaf-hold removeFromCRL
#   r2.crl           signed by ica-r2's key: leaf-uri revoked; its authority
#                    key identifier names that key
#   semcrl-nome.crl  signed by ica-semcrl's key, no entries
#   ca-semcrl.crl    signed by ca-semcrl, no entries
#   caixa.crl        intermediate-ca's key and entries, its issuer name written
#                    in other letter case and spacing
#   leaf-person2     under intermediate-ca, revoked only in delta.crl
set -euo pipefail
pki=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"

run() {
    if ! openssl "$@" >run.log 2>&1; then
        cat run.log >&2
        exit 1
    fi
}

ORG="/C=BR/O=ICP-Brasil Teste/OU=Testes"
ICA="$ORG/CN=AC Intermediaria Teste Orv"
FROM=20200101000000Z
UNTIL=20990101000000Z
REVOKED=300615120000Z

for db in ica r2 semcrl root casemcrl; do
    mkdir -p "$db"
    : >"$db/index.txt"
    echo 10 >"$db/crlnumber"
    echo 5001 >"$db/serial"
done
echo 7001 >root/serial
echo 9001 >casemcrl/serial

cat >ca.cnf <<CNF
[ ca ]
default_ca = ica
[ ica ]
dir = ica
database = \$dir/index.txt
serial = \$dir/serial
crlnumber = \$dir/crlnumber
new_certs_dir = \$dir
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[ any ]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[ leaf_uri ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
crlDistributionPoints = URI:http://lcr.teste.orv.example/intermediaria.crl
[ leaf_rel ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
crlDistributionPoints = cdp_rel
[ cdp_rel ]
relativename = rdn_p1
[ rdn_p1 ]
CN = Particao 1
[ rdn_p2 ]
CN = Particao 2
[ leaf_dir ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
crlDistributionPoints = cdp_dir
[ cdp_dir ]
fullname = dirName:dn_particao
[ dn_particao ]
C = BR
O = ICP-Brasil Teste
OU = Testes
0.CN = AC Intermediaria Teste Orv
1.CN = Particao 1
[ ca_crlsign ]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
[ ca_sem_crlsign ]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign
[ crl_plain ]
[ crl_base ]
freshestCRL = URI:http://lcr.teste.orv.example/intermediaria-delta.crl
[ crl_akid ]
authorityKeyIdentifier = keyid:always
[ crl_idp_rel ]
issuingDistributionPoint = critical, @idp_rel
[ idp_rel ]
relativename = rdn_p1
[ crl_idp_rel_outra ]
issuingDistributionPoint = critical, @idp_rel_outra
[ idp_rel_outra ]
relativename = rdn_p2
[ crl_idp_dir ]
issuingDistributionPoint = critical, @idp_dir
[ idp_dir ]
fullname = dirName:dn_particao
[ crl_delta ]
2.5.29.27 = critical, DER:02:01:0A
CNF

# issue <db> <stem> <subject> <extensions> <ca cert> <ca key>
issue() {
    local db=$1 stem=$2 subj=$3 ext=$4 cacert=$5 cakey=$6
    run genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$stem.key"
    run req -new -key "$stem.key" -subj "$subj" -out "$stem.csr"
    run ca -batch -config ca.cnf -name ica -notext -in "$stem.csr" -out "$stem.pem" \
        -cert "$cacert" -keyfile "$cakey" -extensions "$ext" -startdate $FROM -enddate $UNTIL \
        -subj "$subj" -preserveDN -outdir "$db" \
        -md sha256 -policy any ${DBOPT:-}
}

# openssl ca reads the database from the section named by -name; one section
# per database is simplest: copy the ica section under each name.
for db in r2 semcrl root casemcrl; do
    sed -n '/^\[ ica \]/,/^\[ any \]/p' ca.cnf | sed '$d' | sed "s/^\[ ica \]/[ $db ]/; s/^dir = ica/dir = $db/" >>ca.cnf
done

issue_in() {  # issue_in <db> ...
    local db=$1
    shift
    local stem=$1 subj=$2 ext=$3 cacert=$4 cakey=$5
    run genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$stem.key"
    run req -new -key "$stem.key" -subj "$subj" -out "$stem.csr"
    run ca -batch -config ca.cnf -name "$db" -notext -in "$stem.csr" -out "$stem.pem" \
        -cert "$cacert" -keyfile "$cakey" -extensions "$ext" -startdate $FROM -enddate $UNTIL \
        -preserveDN -md sha256
}

I="$pki/intermediate-ca.pem"
IK="$pki/intermediate-ca.key"
R="$pki/root-ca.pem"
RK="$pki/root-ca.key"
issue_in ica leaf-uri "$ORG/CN=Folha URI" leaf_uri "$I" "$IK"
issue_in ica leaf-rel "$ORG/CN=Folha Relativa" leaf_rel "$I" "$IK"
issue_in ica leaf-dir "$ORG/CN=Folha Diretorio" leaf_dir "$I" "$IK"
issue_in ica leaf-hold "$ORG/CN=Folha Suspensa" leaf_uri "$I" "$IK"
issue_in ica leaf-person2 "$ORG/CN=Folha Delta" leaf_uri "$I" "$IK"
issue_in root ica-r2 "$ICA" ca_crlsign "$R" "$RK"
issue_in root ica-semcrl "$ICA" ca_sem_crlsign "$R" "$RK"
issue_in root ca-semcrl "$ORG/CN=AC Sem Assinatura de LCR" ca_sem_crlsign "$R" "$RK"
issue_in casemcrl leaf-semcrl "$ORG/CN=Folha Sem LCR" leaf_uri ca-semcrl.pem ca-semcrl.key

serial() { openssl x509 -in "$1.pem" -noout -serial | sed 's/^serial=//'; }
# mark <db> <stem> <reason>: the entry of <stem> becomes revoked at $REVOKED.
mark() {
    local db=$1 s
    s=$(serial "$2")
    awk -F'\t' -v OFS='\t' -v s="$s" -v d="$REVOKED,$3" '$4 == s { $1 = "R"; $3 = d } { print }' \
        "$db/index.txt" >"$db/index.new"
    mv "$db/index.new" "$db/index.txt"
}
mark ica leaf-uri keyCompromise
mark ica leaf-rel keyCompromise
mark ica leaf-dir keyCompromise
mark ica leaf-hold certificateHold

# gencrl <db> <name> <ca cert> <ca key> <crlexts>
gencrl() {
    run ca -batch -config ca.cnf -name "$1" -gencrl -cert "$3" -keyfile "$4" -crlexts "$5" -md sha256 \
        -crl_lastupdate $FROM -crl_nextupdate $UNTIL -out "$2.crl.pem"
    run crl -in "$2.crl.pem" -outform DER -out "$2.crl"
}
echo 10 >ica/crlnumber
gencrl ica base "$I" "$IK" crl_base
# The issuer's name in other case and spacing: a stand-in certificate of the
# intermediate's key carries it to openssl ca.
run req -new -x509 -key "$IK" -subj "/C=br/O=icp-brasil  TESTE/OU=TESTES/CN=AC  intermediaria Teste  ORV" \
    -days 1 -out caixa-emissor.pem
gencrl ica caixa caixa-emissor.pem "$IK" crl_plain
gencrl ica idp-rel "$I" "$IK" crl_idp_rel
gencrl ica idp-dir "$I" "$IK" crl_idp_dir
gencrl ica idp-rel-outra "$I" "$IK" crl_idp_rel_outra

# The delta: what changed since number 10.
cp ica/index.txt ica/index.base
: >ica/index.txt
grep -F "$(serial leaf-hold)" ica/index.base | awk -F'\t' -v OFS='\t' -v d="$REVOKED,removeFromCRL" '{ $1 = "R"; $3 = d; print }' >>ica/index.txt
grep -F "$(serial leaf-person2)" ica/index.base | awk -F'\t' -v OFS='\t' -v d="$REVOKED,keyCompromise" '{ $1 = "R"; $3 = d; print }' >>ica/index.txt
echo 11 >ica/crlnumber
gencrl ica delta "$I" "$IK" crl_delta
mv ica/index.base ica/index.txt

# Signed by the rolled-over key: leaf-uri revoked.
: >r2/index.txt
grep -F "$(serial leaf-uri)" ica/index.txt >>r2/index.txt
gencrl r2 r2 ica-r2.pem ica-r2.key crl_akid
# Signed by a key of the issuer's name that may not sign CRLs: no entries.
gencrl semcrl semcrl-nome ica-semcrl.pem ica-semcrl.key crl_plain
# A CA without cRLSign signing its own list: no entries.
gencrl casemcrl ca-semcrl ca-semcrl.pem ca-semcrl.key crl_plain
for s in leaf-uri leaf-rel leaf-dir leaf-hold leaf-person2 ica-r2 ica-semcrl ca-semcrl leaf-semcrl; do
    run x509 -in "$s.pem" -outform DER -out "$s.der"
done
rm -f run.log ./*.csr
touch pronto   # the last file made: stands for the whole folder
