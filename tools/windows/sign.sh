#!/usr/bin/env bash
# Signs Windows files in place (Authenticode, SHA-256) with osslsigncode:
# CORVANE_SIGN_CERT (the certificate, PEM, with any intermediate certificates
# after it) and CORVANE_SIGN_KEY (its private key, PEM, unencrypted), and a
# time stamp from the RFC 3161 server CORVANE_SIGN_TIMESTAMP names, if set,
# so that the signature outlives the certificate.
# Usage: tools/windows/sign.sh FILE...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${CORVANE_SIGN_CERT:-}" ] || [ -z "${CORVANE_SIGN_KEY:-}" ]; then
    echo "sign.sh: set both CORVANE_SIGN_CERT and CORVANE_SIGN_KEY" >&2
    exit 2
fi
for file in "$CORVANE_SIGN_CERT" "$CORVANE_SIGN_KEY"; do
    [ -r "$file" ] || { echo "sign.sh: cannot read $file" >&2; exit 2; }
done

source "$here/../packages.sh"
install_missing osslsigncode

# The home page, as Windows shows it with the signer.
link=$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' \
       "$here/../../resources/linux/example.corvane.Corvane.metainfo.xml")
timestamp=()
[ -n "${CORVANE_SIGN_TIMESTAMP:-}" ] && timestamp=(-ts "$CORVANE_SIGN_TIMESTAMP")

for file in "$@"; do
    # osslsigncode writes a new file; the old one is replaced only when it succeeded.
    rm -f "$file.signed"
    osslsigncode sign -certs "$CORVANE_SIGN_CERT" -key "$CORVANE_SIGN_KEY" -h sha256 \
        -n Corvane -i "$link" "${timestamp[@]}" -in "$file" -out "$file.signed" >"$file.sign.log" 2>&1 \
        || { cat "$file.sign.log" >&2; rm -f "$file.signed" "$file.sign.log"; exit 1; }
    mv "$file.signed" "$file"
    rm -f "$file.sign.log"
    echo "Signed $(basename "$file")${CORVANE_SIGN_TIMESTAMP:+, time-stamped by $CORVANE_SIGN_TIMESTAMP}"
done
