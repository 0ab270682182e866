// Private keys in each of the forms people keep them in (PEM and PGP armour, OpenSSH, SSH2, PuTTY),
// as fixtures whose every line after the first holds a marker a test looks for in what was printed;
// the ways a key's text is written (as a file holds it, with CR LF, indented as in a YAML block); and
// texts that only name a form's first line, which hold no key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duvran::testing {

struct KeyForm {
    const char* name;
    // The key's lines, its begin line first.
    std::vector<std::string> lines;

    const std::string& FirstLine() const { return lines.front(); }
    // The key as one text, each line ended and indented alike.
    std::string Whole(std::string_view lineEnd = "\n", std::string_view indent = "") const {
        std::string whole;
        for (const std::string& line : lines) whole.append(indent).append(line).append(lineEnd);
        return whole;
    }
};

// Each form, its key lines holding `marker` (a key's base64 letters before it, as a key's line
// begins).
inline std::vector<KeyForm> KeyForms(std::string_view marker) {
    const std::string m(marker);
    return {
        {"a PKCS #8 key",
         {"-----BEGIN PRIVATE KEY-----", "MIIEvQIBADANBgkqhkiG9w0B" + m + "AQEFAASCBKcwggSj",
          "AgEAAoIBAQC7VJTUt9Us8cKj" + m, "-----END PRIVATE KEY-----"}},
        {"an RSA key encrypted the old way",
         {"-----BEGIN RSA PRIVATE KEY-----", "Proc-Type: 4,ENCRYPTED",
          "DEK-Info: AES-128-CBC,3F17F5316E2BAC89", "", "hzrHPbkiE7drrXeowzyP" + m + "pKSfzaunCJVmRwV2",
          "-----END RSA PRIVATE KEY-----"}},
        {"an EC key",
         {"-----BEGIN EC PRIVATE KEY-----", "MHcCAQEEIIrYSSNQFaA2Hwf1" + m, "-----END EC PRIVATE KEY-----"}},
        {"an OpenSSH key",
         {"-----BEGIN OPENSSH PRIVATE KEY-----", "b3BlbnNzaC1rZXktdjEAAAAA" + m + "BG5vbmUAAAAEbm9uZQ",
          "AAAAAAAAAAEAAAAzAAAAC3Nz" + m, "-----END OPENSSH PRIVATE KEY-----"}},
        {"a PGP private key block",
         {"-----BEGIN PGP PRIVATE KEY BLOCK-----", "Version: GnuPG v2", "",
          "lQOYBGVxNLsBCAC9X1AFq2cY" + m + "uHv3Y9RMDyI5pQ3n", "=Xq4F",
          "-----END PGP PRIVATE KEY BLOCK-----"}},
        {"an SSH2 key",
         {"---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----", "Comment: \"rsa-key-20240101\"",
          "P2/56wAAA+4AAAA3aWYtbW9k" + m + "bntzaWdue3JzYS1w", "---- END SSH2 ENCRYPTED PRIVATE KEY ----"}},
        {"a PuTTY key of version 2",
         {"PuTTY-User-Key-File-2: ssh-rsa", "Encryption: none", "Comment: rsa-key-20240101",
          "Public-Lines: 1", "AAAAB3NzaC1yc2EAAAADAQAB" + m, "Private-Lines: 1",
          "AAABAQCtKJvO2Y9yh0lN3pSy" + m, "Private-MAC: 3c7e8b8a2f1d9e0c4b5a6f7e8d9c0b1a2f3e4d5c"}},
        {"a PuTTY key of version 3",
         {"PuTTY-User-Key-File-3: ssh-ed25519", "Encryption: aes256-cbc", "Comment: eddsa-key-20240101",
          "Public-Lines: 2", "AAAAC3NzaC1lZDI1NTE5AAAA" + m, "bXo=", "Key-Derivation: Argon2id",
          "Argon2-Memory: 8192", "Argon2-Passes: 13", "Argon2-Parallelism: 1",
          "Argon2-Salt: 4f6a2c1e9b8d7a6f5e4d3c2b1a0f9e8d", "Private-Lines: 1",
          "XmF2kS3dL9pQ0wE7rT6yU5iO" + m + "4pA3sD2fG1h",
          "Private-MAC: 8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b"}},
    };
}

// How a key's lines are written.
struct KeySpelling {
    const char* name;
    std::string_view lineEnd;
    std::string_view indent;
};
inline constexpr KeySpelling kKeySpellings[] = {
    {"its lines", "\n", ""},
    {"CR LF", "\r\n", ""},
    {"indented", "\n", "    "},
};

// Texts that name the form's first line and hold no key: a TLS error, a hint, both ends named on one
// line, and the error with the log's next words after it.
inline std::vector<std::string> NamingTexts(const KeyForm& form) {
    const std::string& first = form.FirstLine();
    return {
        "tls.key must begin with " + first,
        "Hint: convert the key to a file that starts with " + first + ".",
        "The key must begin with " + first + " and end with " + form.lines.back() + ".",
        "tls.key must begin with " + first + "\nRetrying in 5s.",
    };
}

}  // namespace duvran::testing
