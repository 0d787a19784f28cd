#!/usr/bin/env bash
# preparar-instalacao.sh BUILD PREFIX MODELO PKI ICP_PKI
#
# Once for the end-to-end suite: installs the build into PREFIX as a person
# installs it (cmake --install, then the servers registered with orv-regsvr
# and the menu's InstallDir written with orv-menu-host, as scripts/run.sh
# does), and fills MODELO, a state tree each test copies: the registry with
# those registrations, the ICP test root and the test PKI's root in "Root"
# (through orv-certutil, the trust confirmed on the command line), their
# authorities and CRLs in "CA", and the ICP test A1 signer with its key in
# "MY". Every tool run is the installed one.
set -euo pipefail
[ "$#" -eq 5 ] || { echo "usage: $0 BUILD PREFIX MODELO PKI ICP_PKI" >&2; exit 2; }
build="$1" prefix="$2" modelo="$3" pki="$4" icp="$5"

rm -rf "$prefix" "$modelo"
cmake --install "$build" --prefix "$prefix" >"$build/e2e-instalacao.log"

mkdir -p "$modelo"/{user,machine,config,home,tmp}
export ORVSIGNER_USER_DIR="$modelo/user" ORVSIGNER_MACHINE_DIR="$modelo/machine"
export ORVSIGNER_CONFIG_DIR="$modelo/config" HOME="$modelo/home" TMPDIR="$modelo/tmp"
export ORVSIGNER_PINENTRY=""

shopt -s nullglob
servidores=("$prefix"/lib*/orvsigner/Orv*.so)
[ "${#servidores[@]}" -ge 3 ] || { echo "$0: no servers installed in $prefix" >&2; exit 1; }
for s in "${servidores[@]}"; do "$prefix/bin/orv-regsvr" /s "$s"; done
"$prefix/bin/orv-menu-host" set-install-dir "$prefix/bin/OrvSigner"

certutil="$prefix/bin/orv-certutil"
"$certutil" import ROOT "$icp/icp-root.der" --yes-trust-root >/dev/null
"$certutil" import ROOT "$pki/root-ca.der" --yes-trust-root >/dev/null
"$certutil" import CA "$icp/icp-ac.der" >/dev/null
"$certutil" import CA "$pki/intermediate-ca.der" >/dev/null
for crl in "$icp/icp-root.crl" "$icp/icp-ac.crl" "$pki/intermediate-ca.crl" "$pki/root-ca.crl"; do
  "$certutil" import-crl CA "$crl" >/dev/null
done
printf 'teste123' >"$modelo/tmp/senha"
"$certutil" import MY "$icp/icp-a1-valido.p12" --password-file "$modelo/tmp/senha" >/dev/null
rm -rf "$modelo/tmp" "$modelo/config"
mkdir -p "$modelo/tmp"
echo "installed into $prefix; state model in $modelo"
