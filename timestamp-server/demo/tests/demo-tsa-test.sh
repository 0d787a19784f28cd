#!/usr/bin/env bash
# orv-demo-tsa answers what the desktop's default settings send: a plain
# request and an authenticated one (the request inside a CMS SignedData)
# whose signer chains to --certs are granted, and `openssl ts -verify` takes
# both tokens; an authenticated request signed under another root, or one
# whose signature was altered, is refused in RFC 3161 form (rejection).
#
#   demo-tsa-test.sh <orv-demo-tsa> <test PKI folder>
set -euo pipefail
tsa_bin=$1
pki=$2
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$tsa_bin" --cert "$pki/tsa.pem" --key "$pki/tsa.key" --certs "$pki/chain.pem" --port-file "$work/port" \
  >/dev/null 2>"$work/tsa.log" &
pid=$!
for ((i = 0; i < 300; i++)); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "orv-demo-tsa gave no port"; cat "$work/tsa.log"; exit 1; }
url="http://127.0.0.1:$(cat "$work/port")/"

post() {  # post <request file> <answer file>
  python3 - "$url" "$1" "$2" <<'PY'
import sys, urllib.request
body = open(sys.argv[2], 'rb').read()
req = urllib.request.Request(sys.argv[1], data=body, headers={'Content-Type': 'application/timestamp-query'})
open(sys.argv[3], 'wb').write(urllib.request.urlopen(req, timeout=30).read())
PY
}

status() { openssl ts -reply -in "$1" -text 2>/dev/null | awk -F': ' '/^Status:/ { print $2; exit }'; }

printf 'documento de teste\n' >"$work/doc.txt"
openssl ts -query -data "$work/doc.txt" -sha256 -cert -out "$work/query.tsq" 2>/dev/null
fail=0
expect() {  # expect <name> <answer> <status>
  local got
  got="$(status "$2")"
  if [ "$got" = "$3" ]; then echo "ok: $1: $got"; else echo "FAIL: $1: status '$got', expected '$3'"; fail=1; fi
}

post "$work/query.tsq" "$work/plain.tsr"
expect "plain request" "$work/plain.tsr" "Granted."

sign() {  # sign <stem> <out> [extra certs]
  openssl cms -sign -nodetach -binary -md sha256 -in "$work/query.tsq" -signer "$pki/$1.pem" -inkey "$pki/$1.key" \
    ${3:+-certfile "$3"} -outform DER -out "$2" 2>/dev/null
}

sign ee-person "$work/auth.p7s" "$pki/intermediate-ca.pem"
post "$work/auth.p7s" "$work/auth.tsr"
expect "authenticated request under --certs" "$work/auth.tsr" "Granted."
for tsr in plain auth; do
  if openssl ts -verify -in "$work/$tsr.tsr" -data "$work/doc.txt" -CAfile "$pki/chain.pem" >/dev/null 2>&1; then
    echo "ok: openssl ts -verify takes the $tsr token"
  else
    echo "FAIL: openssl ts -verify refuses the $tsr token"; fail=1
  fi
done

sign ee-unrelated "$work/other.p7s"
post "$work/other.p7s" "$work/other.tsr"
expect "authenticated request under another root" "$work/other.tsr" "Rejected."

# One byte of the signed request changed: the signature no longer verifies.
cp "$work/auth.p7s" "$work/altered.p7s"
size=$(stat -c %s "$work/altered.p7s")
python3 - "$work/altered.p7s" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
q = open(sys.argv[1].replace('altered.p7s', 'query.tsq'), 'rb').read()
at = bytes(b).find(q)
b[at + len(q) - 1] ^= 0x01
open(p, 'wb').write(bytes(b))
PY
post "$work/altered.p7s" "$work/altered.tsr"
expect "authenticated request altered after signing" "$work/altered.tsr" "Rejected."
exit $fail
