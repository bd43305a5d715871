#!/bin/sh
# Makes throw-away TLS material for tests in the given folder:
#   ca.pem, ca.key          a test root CA
#   server.pem, server.key  a server certificate for localhost and 127.0.0.1,
#                           signed by that CA (server.pem holds the leaf)
#   other_ca.pem            an unrelated CA that signed nothing here
# Valid for two days; never trusted outside the tests that make them.
set -eu
dir=${1:?usage: make_test_certs.sh <folder>}
mkdir -p "$dir"
cd "$dir"

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

make_ca() {
  newkey "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 2 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

make_ca ca "Foundation Test CA"
make_ca other_ca "Unrelated Test CA"

newkey server.key
openssl req -new -key server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
cat > server.ext <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
  -out server.pem -days 2 -extfile server.ext 2>/dev/null
rm -f server.csr server.ext ca.srl
