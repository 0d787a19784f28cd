#!/usr/bin/env bash
# Command 1: install what the build needs, build, install the programs and
# libraries into a prefix, register the in-process servers into the user's
# registry hive, install the desktop integration (OrvServicoLCR at log-on, the
# file managers' "Orv Signer" menu, OrvSigner for .p7s files), then run the
# suite's main job: sign a sample document through
# OrvSignerCOM.Assinador with the script host, check the signature with
# openssl and OrvSignerCOM.Verificador, time-stamp it through OrvTSPKCom.TSPK
# at a demo time-stamping authority on 127.0.0.1, and check it again; then
# start the desktop program OrvSigner on the user's display, or without one
# draw its main window offscreen into a PNG and say where it is.
#   scripts/run.sh                      (prefix: ~/.local/opt/orvsigner)
#   ORV_PREFIX=/some/where scripts/run.sh
#   ORV_SKIP_BUILD=1 scripts/run.sh     (use what is already installed in the prefix)
#
# When the user's "MY" store holds no demo signing certificate, the main job
# makes one: "CN=OrvSigner Demo Signer", issued by its own "CN=OrvSigner Demo
# Root", which goes into the user's "Root" store (confirmed on the command
# line: this is a demo root the user asked for by running this script). The
# same root issues "CN=OrvSigner Demo TSA", the certificate of the demo
# time-stamping authority (orv-demo-tsa, started for the time of the run on a
# free port of 127.0.0.1 and stopped on every way out). Later runs reuse these
# certificates; a demo made before the authority existed is made again. None
# of them is an ICP-Brasil certificate.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$here/build-release}"
prefix="${ORV_PREFIX:-$HOME/.local/opt/orvsigner}"

# What must not outlive the run: the demo authority and the temporary folders.
work=""
tsa_dir=""
tsa_pid=""
cleanup() {
  if [ -n "$tsa_pid" ]; then
    kill -TERM "$tsa_pid" 2>/dev/null || true
    wait "$tsa_pid" 2>/dev/null || true
    tsa_pid=""
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
  if [ -n "$tsa_dir" ]; then rm -rf "$tsa_dir"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if [ "${ORV_SKIP_BUILD:-0}" != 1 ]; then
  # The build's packages and the programs the viewer runs (netpbm for PCX,
  # libwmf-bin with fonts-urw-base35 for WMF); LibreOffice stays optional.
  bash "$here/scripts/install-deps.sh"
  bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --install "$build"
fi

# Register every in-process server that was installed.
shopt -s nullglob
for server in "$prefix"/lib*/orvsigner/Orv*.so; do
  "$prefix/bin/orv-regsvr" /s "$server"
  echo "registered $(basename "$server")"
done
echo "OrvSigner installed in $prefix"

# The desktop integration, into the user's XDG folders: OrvServicoLCR started
# at log-on, the file managers' "Orv Signer" menu (a Dolphin service menu and
# Nautilus scripts, written from the registered menu handler) and OrvSigner
# as a program for .p7s files. The menu starts OrvSigner from InstallDir.
menu_host="$prefix/bin/orv-menu-host"
if [ -x "$menu_host" ]; then
  "$menu_host" set-install-dir "$prefix/bin/OrvSigner"
  data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
  "$menu_host" integration "$data_home" >/dev/null
  if command -v update-mime-database >/dev/null; then update-mime-database "$data_home/mime" || true; fi
  if command -v update-desktop-database >/dev/null; then update-desktop-database "$data_home/applications" || true; fi
  echo "File-manager menu \"Orv Signer\" and the .p7s entry written under $data_home"
fi
autostart="$prefix/etc/xdg/autostart/OrvServicoLCR.desktop"
if [ -f "$autostart" ]; then
  autostart_dir="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
  mkdir -p "$autostart_dir"
  cp "$autostart" "$autostart_dir/"
  echo "OrvServicoLCR starts when you log on ($autostart_dir/OrvServicoLCR.desktop)"
fi

certutil="$prefix/bin/orv-certutil"
script="$prefix/bin/orv-script"
for tool in "$certutil" "$script"; do
  [ -x "$tool" ] || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

# The demo lives in the suite's settings folder (0700), like the rest of the user's OrvSigner state.
config="${ORVSIGNER_CONFIG_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/OrvSigner}"
demo="$config/demo"
mkdir -p "$demo"
chmod 700 "$config" "$demo"

demo_subject="OrvSigner Demo Signer"
tsa_subject="OrvSigner Demo TSA"
# The demo certificate of an earlier run, when it is still in "MY" and the
# demo authority's certificate and key are beside it.
thumbprint=""
# The demo signer is shaped like an ICP-Brasil A1 certificate (the form the
# program's checker reads); one made by an older run without that shape, or
# within 30 days of its end (an A1 lasts one year), is made again.
demo_shape="icp-a1-1"
if [ -f "$demo/thumbprint" ] && [ -f "$demo/demo-root.pem" ] && [ -f "$demo/demo-tsa.pem" ] &&
    [ -f "$demo/demo-tsa.key" ] && [ -f "$demo/demo-signer.pem" ] &&
    [ "$(cat "$demo/shape" 2>/dev/null)" = "$demo_shape" ] &&
    openssl x509 -in "$demo/demo-signer.pem" -noout -checkend 2592000 >/dev/null 2>&1; then
  thumbprint="$(cat "$demo/thumbprint")"
  "$certutil" list MY | awk -F'\t' -v t="$thumbprint" '$1 == t { found = 1 } END { exit !found }' || thumbprint=""
elif [ -f "$demo/thumbprint" ]; then
  echo "The demo certificate of an earlier run is not shaped like an ICP-Brasil A1 certificate or ends soon; it is made again."
fi
if [ -n "$thumbprint" ]; then
  echo "Reusing the demo signing certificate $thumbprint from your \"MY\" store."
else
  echo "Making a demo signing certificate (\"CN=$demo_subject\") for this run and later ones."
  work="$(mktemp -d)"
  umask 077
  bash "$here/scripts/demo-certificates.sh" "$work"
  # The demo root goes into the user's "Root" store through the trust gate,
  # confirmed here on the user's behalf; the root's key is thrown away.
  "$certutil" import ROOT "$work/root.pem" --yes-trust-root >/dev/null
  # An empty CRL of the demo root, so that the revocation check of the demo
  # signer has an answer; it goes into the user's "CA" store.
  "$certutil" import-crl CA "$work/root.crl" >/dev/null
  thumbprint="$("$certutil" import MY "$work/signer.p12" --password-file "$work/password" | awk -F'\t' '$2 == "MY" { print $1; exit }')"
  [ -n "$thumbprint" ] || { echo "run.sh: the demo certificate could not be imported" >&2; exit 1; }
  # The authority's key stays in the demo folder (0600 in a 0700 folder): the
  # demo authority needs it on every run. The thumbprint file is written last,
  # so that an interrupted run leaves no demo that looks complete.
  cp "$work/tsa.key" "$demo/demo-tsa.key"
  cp "$work/tsa.pem" "$demo/demo-tsa.pem"
  umask 022
  cp "$work/root.pem" "$demo/demo-root.pem"
  cp "$work/signer.pem" "$demo/demo-signer.pem"
  printf '%s\n' "$demo_shape" >"$demo/shape"
  printf '%s\n' "$thumbprint" >"$demo/thumbprint"
  echo "Demo certificate $thumbprint is in your \"MY\" store; its root is in your \"Root\" store."
  echo "Demo time-stamping authority: \"CN=$tsa_subject\", $demo/demo-tsa.pem"
fi

document="$demo/documento-exemplo.txt"
if [ ! -f "$document" ]; then
  printf '%s\n' "Documento de exemplo assinado pelo OrvSigner." \
    "Este arquivo e sua assinatura foram gerados por scripts/run.sh." >"$document"
fi

# Sign through the COM class, as a script would: attached, with the
# certification path, the document described.
output="$("$script" OrvSignerCOM.Assinador setAddCrlCaminhoCert 1 -- \
  assineArquivo "$document" '""' "Documento de exemplo" "$thumbprint")"
status="$(printf '%s\n' "$output" | awk -F= '$1 == "__status" { print $2 }')"
signature="$document.p7s"
if [ "$status" != 1 ]; then
  echo "run.sh: signing failed with status ${status:-?}" >&2
  printf '%s\n' "$output" >&2
  exit 1
fi
echo "Signed $document"
echo "Signature: $signature"
# The signature checked by openssl, against the demo root only.
check_with_openssl() {
  if openssl cms -verify -binary -inform DER -in "$signature" -CAfile "$demo/demo-root.pem" -purpose any \
      -out /dev/null 2>"$demo/verify.log"; then
    echo "openssl cms -verify: Verification successful"
  else
    echo "run.sh: openssl cms -verify refused the signature:" >&2
    cat "$demo/verify.log" >&2
    exit 1
  fi
}

# ---- Verification step: the signature verified through
# OrvSignerCOM.Verificador with the script host, signer by signer. Sets
# `signers`; with "stamped", every signer must carry a valid time stamp.
verify_with_verificador() {
  local expect_stamp="${1:-}"
  local verify_output verify_status values token i all_valid=1 unstamped=""
  verify_output="$("$script" OrvSignerCOM.Verificador verifiqueAssinatura "$signature" -- getCountAssinaturas)"
  verify_status="$(printf '%s\n' "$verify_output" | awk -F= '$1 == "__status" { print $2 }')"
  signers="$(printf '%s\n' "$verify_output" | awk -F= '$1 == "__num" { print $2 }')"
  if [ "$verify_status" != 1 ]; then
    echo "run.sh: OrvSignerCOM.Verificador could not read the signature (status ${verify_status:-?})" >&2
    printf '%s\n' "$verify_output" >&2
    exit 1
  fi
  echo "OrvSignerCOM.Verificador: $signers signer(s) in $signature"
  for ((i = 0; i < signers; i++)); do
    # One object per signer: the results belong to the verification run on it.
    values="$("$script" OrvSignerCOM.Verificador verifiqueAssinatura "$signature" -- \
      getStatusAssinatura "$i" -- getStatusCertificado "$i" -- getStatusCadeia "$i" -- \
      getStatusCarimboTempo "$i" -- getHash "$i" -- getDataUTC "$i" -- getDataCarimboTempo "$i" |
      awk 'NR > 1 { print substr($0, index($0, "=") + 1) }')"
    mapfile -t v <<<"$values"
    token="${v[3]}"
    [ "$token" = -30018 ] && token="none"
    echo "  signer $i: signature ${v[0]}, certificate ${v[1]}, path ${v[2]}, time stamp $token," \
      "certificate ${v[4]}, signed at ${v[5]} UTC"
    if [ "${v[3]}" = 1 ]; then
      echo "  signer $i: time-stamp token valid, time of the token ${v[6]} (local time)"
    fi
    if [ "${v[0]}" != 1 ] || [ "${v[1]}" != 1 ] || [ "${v[2]}" != 0 ]; then all_valid=0; fi
    if [ "${v[3]}" != 1 ]; then unstamped+=" $i"; fi
  done
  if [ "$all_valid" = 1 ]; then
    echo "OrvSignerCOM.Verificador: every signature is valid"
  else
    echo "OrvSignerCOM.Verificador: not every signature is valid (see the statuses above)"
  fi
  if [ "$expect_stamp" = stamped ] && [ -n "$unstamped" ]; then
    # The stamping step said it succeeded: a signer without a valid token now
    # is a failure of the run.
    echo "run.sh: no valid time-stamp token after stamping for signer(s)$unstamped" >&2
    exit 1
  fi
}
# ---- end of the verification step

# ---- The desktop program: started on the user's display; without one, its
# main window drawn offscreen into a picture, and how to start it said.
start_orvsigner() {
  local program="$prefix/bin/OrvSigner" capture="" c
  for c in "$prefix"/lib*/orvsigner/orv-signer-captura; do capture="$c"; done
  if [ ! -x "$program" ]; then
    echo "OrvSigner was not built (ORV_BUILD_DESKTOP=OFF): no desktop program to start."
    return 0
  fi
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    # Its own session, so that it outlives this script. One instance per
    # user: when OrvSigner already runs, the new start brings it to the
    # front and ends at once with status 0.
    setsid "$program" </dev/null >"$demo/orvsigner.log" 2>&1 &
    local pid=$! status=0
    sleep 3
    if kill -0 "$pid" 2>/dev/null; then
      echo "OrvSigner started on your display (${WAYLAND_DISPLAY:-$DISPLAY}), process $pid; its messages go to $demo/orvsigner.log"
    else
      wait "$pid" || status=$?
      if [ "$status" = 0 ]; then
        echo "OrvSigner already runs on your display: it was brought to the front."
      else
        echo "run.sh: OrvSigner did not start (status $status):" >&2
        cat "$demo/orvsigner.log" >&2
        exit 1
      fi
    fi
    echo "Start it again later with: $program [file]"
  else
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): OrvSigner is not started."
    echo "Start it from a desktop session with: $program [file]"
    echo "or add the desktop entry $prefix/share/applications/orvsigner.desktop to your menu:"
    echo "  ln -sf $prefix/share/applications/orvsigner.desktop ~/.local/share/applications/"
    if [ -n "$capture" ]; then
      local png="$demo/orvsigner-principal.png"
      if QT_QPA_PLATFORM=offscreen "$capture" "$png" 2>"$demo/orvsigner-captura.log"; then
        echo "OrvSigner's main window, drawn offscreen: $png"
      else
        echo "run.sh: OrvSigner's main window could not be drawn:" >&2
        cat "$demo/orvsigner-captura.log" >&2
        exit 1
      fi
    fi
  fi
}

check_with_openssl
verify_with_verificador

# ---- Time-stamping step: the demo authority on 127.0.0.1 gives every
# signer its token through OrvTSPKCom.TSPK, as a script would; the stamped
# signature is then checked again.
tsa_bin="$prefix/libexec/orvsigner/orv-demo-tsa"
tspk_modules=("$prefix"/lib*/orvsigner/OrvTSPKCom.so)
if [ "${#tspk_modules[@]}" = 0 ]; then
  echo "Time stamping skipped: the time-stamp server OrvTSPKCom is not installed in $prefix."
  start_orvsigner
  exit 0
fi
[ -x "$tsa_bin" ] || { echo "run.sh: $tsa_bin is missing" >&2; exit 1; }

tsa_dir="$(mktemp -d)"
"$tsa_bin" --cert "$demo/demo-tsa.pem" --key "$demo/demo-tsa.key" --certs "$demo/demo-root.pem" \
  --port-file "$tsa_dir/port" >/dev/null 2>"$demo/tsa.log" &
tsa_pid=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$tsa_dir/port" ] && break
  if ! kill -0 "$tsa_pid" 2>/dev/null; then
    tsa_pid=""
    echo "run.sh: the demo time-stamping authority did not start:" >&2
    cat "$demo/tsa.log" >&2
    exit 1
  fi
  sleep 0.1
done
[ -s "$tsa_dir/port" ] || { echo "run.sh: the demo time-stamping authority gave no port" >&2; exit 1; }
tsa_url="http://127.0.0.1:$(cat "$tsa_dir/port")/"
echo "Demo time-stamping authority (\"CN=$tsa_subject\") listening on $tsa_url"

# One object for the whole run: the per-signer results live in its engine.
# The request is authenticated with the demo signing certificate, as the
# desktop's default settings send it ("Utilizar o mesmo certificado da
# assinatura"); the demo authority checks it against the demo root.
# The loopback address never goes through a proxy.
stamp_calls=(inicialize -- setServidor "$tsa_url" -- setCertificadoAutenticacao "$thumbprint" -- setReqAutenticada 1
  -- CarimbarArquivoPkcs7 "$signature" -- getCountAssinaturas)
for ((i = 0; i < signers; i++)); do stamp_calls+=(-- getStatusCarimbo "$i"); done
stamp_calls+=(-- finalize)
stamp_output="$(no_proxy="127.0.0.1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1${NO_PROXY:+,$NO_PROXY}" \
  "$script" OrvTSPKCom.TSPK "${stamp_calls[@]}")"
mapfile -t stamp <<<"$(printf '%s\n' "$stamp_output" | awk '{ print substr($0, index($0, "=") + 1) }')"
stamp_status="${stamp[0]:-}"
if [ "$stamp_status" != 50001 ]; then
  echo "run.sh: OrvTSPKCom.TSPK could not time-stamp the signature (status ${stamp_status:-?})" >&2
  printf '%s\n' "$stamp_output" >&2
  cat "$demo/tsa.log" >&2
  exit 1
fi
echo "OrvTSPKCom.TSPK: CarimbarArquivoPkcs7 $stamp_status, ${stamp[1]:-0} signer result(s)"
for ((i = 0; i < ${stamp[1]:-0}; i++)); do
  echo "  signer $i: getStatusCarimbo ${stamp[$((i + 2))]:-?}"
done
echo "Time-stamped $signature"

check_with_openssl
verify_with_verificador stamped

# ---- The document's detached time stamp (output kind 2): the authority's
# CMS signature over the document's digest, written as a .p7d beside it and
# checked by openssl against the document.
p7d_dir="$tsa_dir/p7d"
mkdir -p "$p7d_dir"
p7d_output="$(no_proxy="127.0.0.1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1${NO_PROXY:+,$NO_PROXY}" \
  "$script" OrvTSPKCom.TSPK inicialize -- setServidor "$tsa_url" -- setTipoArqSaida 2 -- setAlgoritmo 256 \
  -- setCaminhoArqSaida "$p7d_dir" -- protocolaArquivo "$document" -- finalize)"
p7d_status="$(printf '%s\n' "$p7d_output" | awk 'NR == 1 { print substr($0, index($0, "=") + 1) }')"
p7d="$p7d_dir/$(basename "$document").p7d"
if [ "$p7d_status" != 0 ] || [ ! -s "$p7d" ]; then
  echo "run.sh: OrvTSPKCom.TSPK could not write the detached time stamp (status ${p7d_status:-?})" >&2
  printf '%s\n' "$p7d_output" >&2
  cat "$demo/tsa.log" >&2
  exit 1
fi
if openssl cms -verify -binary -inform DER -in "$p7d" -content "$document" -CAfile "$demo/demo-root.pem" \
    -purpose any -out /dev/null 2>"$demo/verify.log"; then
  cp "$p7d" "$demo/"
  echo "Detached time stamp $demo/$(basename "$p7d"): openssl cms -verify: Verification successful"
else
  echo "run.sh: openssl cms -verify refused the detached time stamp:" >&2
  cat "$demo/verify.log" >&2
  exit 1
fi

start_orvsigner
