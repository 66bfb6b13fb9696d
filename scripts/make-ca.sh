#!/usr/bin/env bash
# Makes a private CA and a server certificate for the loopback addresses the reference
# server uses (127.0.0.1, 127.0.N.1 for N = 0..19, localhost) in DIR, once.
# Files: DIR/ca.pem, DIR/server.pem, DIR/server.key.
set -euo pipefail
dir=$1
[ -s "$dir/ca.pem" ] && [ -s "$dir/server.pem" ] && [ -s "$dir/server.key" ] && exit 0
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.make.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
san="DNS:localhost,IP:127.0.0.1"
for n in $(seq 0 19); do san="$san,IP:127.0.$n.1"; done
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Tovimar Local CA" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$tmp/server.key" -out "$tmp/server.csr" 2>/dev/null
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$tmp/ext"
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" \
  -CAcreateserial -days 3650 -extfile "$tmp/ext" -out "$tmp/server.pem" 2>/dev/null
mv "$tmp/ca.pem" "$tmp/server.pem" "$tmp/server.key" "$dir/"
