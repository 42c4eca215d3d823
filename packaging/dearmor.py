"""An armored OpenPGP keyring (KEYS, say) as the binary one that gpgv
reads, without gpg: each PUBLIC KEY BLOCK's base64, decoded, one after
another.  Headers and the checksum line are skipped.

    dearmor.py ARMORED > KEYRING.gpg
"""
import base64
import sys

blocks, inside, headers, body = [], False, False, []
for line in open(sys.argv[1], encoding="ascii", errors="replace"):
    line = line.strip()
    if line == "-----BEGIN PGP PUBLIC KEY BLOCK-----":
        inside, body, headers = True, [], True
    elif line == "-----END PGP PUBLIC KEY BLOCK-----":
        blocks.append(base64.b64decode("".join(body)))
        inside = False
    elif inside and headers:
        headers = line != ""
    elif inside and not line.startswith("="):
        body.append(line)
sys.stdout.buffer.write(b"".join(blocks))
