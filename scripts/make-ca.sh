#!/usr/bin/env bash
# Makes a private CA and a server certificate for the loopback addresses the reference
# server uses (127.0.0.1, 127.0.N.1 for N = 0..19, ::1, localhost) in DIR, once.
# Files: DIR/ca.pem, DIR/server.pem, DIR/server.key. Several runs may race: each makes a
# complete set in a folder of its own and renames the folder into place; the first wins.
set -euo pipefail
dir=$1
[ -s "$dir/server.key" ] && exit 0
parent=$(dirname "$dir")
mkdir -p "$parent"
tmp=$(mktemp -d "$parent/.ca.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
san="DNS:localhost,IP:127.0.0.1,IP:::1"
for n in $(seq 0 19); do san="$san,IP:127.0.$n.1"; done
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Tovimar Local CA" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$tmp/server.key" -out "$tmp/server.csr" 2>/dev/null
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
  "$san" > "$tmp/ext"
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" \
  -CAcreateserial -days 3650 -extfile "$tmp/ext" -out "$tmp/server.pem" 2>/dev/null
rm -f "$tmp/ca.key" "$tmp/server.csr" "$tmp/ext" "$tmp"/*.srl
chmod 755 "$tmp"
# rmdir of an empty leftover keeps the rename possible; a complete set is never replaced.
rmdir "$dir" 2>/dev/null || true
if mv -T "$tmp" "$dir" 2>/dev/null; then trap - EXIT; fi
[ -s "$dir/server.key" ]
