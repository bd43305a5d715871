#pragma once
// Ed25519 signatures over a manifest's canonical bytes (OpenSSL EVP).
//
// Keys: the public key is the 32 raw bytes as 64 lowercase hex digits (what
// the app's settings hold); the private key file is PKCS#8 PEM, written by
// `content_build keygen` with mode 0600. A signature is 64 bytes, stored as
// 128 hex digits.
// Threading: a signer or verifier may be used from one thread at a time;
// different objects are independent.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/package_manifest.h"

namespace Engine::Assets {

class ManifestVerifier {
public:
    // None (and `error`) when the hex text is not a 32-byte key.
    static std::optional<ManifestVerifier> FromPublicKeyHex(std::string_view publicKeyHex, std::string* error = nullptr);

    // True when the manifest's signature is a valid signature of its
    // canonical bytes by this key.
    bool Verify(const PackageManifest& manifest) const;

private:
    explicit ManifestVerifier(std::string rawKey) : rawKey_(std::move(rawKey)) {}
    std::string rawKey_;
};

class ManifestSigner {
public:
    // A fresh key pair from OpenSSL's secure random generator.
    static ManifestSigner Generate();
    // Reads a PKCS#8 PEM Ed25519 private key; throws std::runtime_error
    // naming the problem.
    static ManifestSigner FromPrivateKeyPem(std::string_view pem);

    ManifestSigner(ManifestSigner&&) noexcept;
    ManifestSigner& operator=(ManifestSigner&&) noexcept;
    ~ManifestSigner();

    std::string PrivateKeyPem() const;
    std::string PublicKeyHex() const;

    // Sets manifest.signature over its canonical bytes.
    void Sign(PackageManifest& manifest) const;

private:
    struct Key;
    explicit ManifestSigner(std::unique_ptr<Key> key);
    std::unique_ptr<Key> key_;
};

}  // namespace Engine::Assets
