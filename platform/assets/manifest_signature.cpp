/*
 * Creates, loads and exports Ed25519 keys and uses them to sign and check package manifests.
 * Signer and verifier both take the message from CanonicalBytes and exchange the signature as hex
 * in manifest.signature, so a change to either must suit both. PublicKeyHex yields the text that
 * FromPublicKeyHex accepts. The verifier reports failure through its return value, while the
 * signer throws std::runtime_error.
 */
#include "platform/assets/manifest_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

#include "platform/assets/sha256.h"

namespace Engine::Assets {

namespace {

constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

}  // namespace

// Defined here so that the header needs no OpenSSL types.
struct ManifestSigner::Key {
    PkeyPtr pkey;
};

// Both checks are needed: text that is not hex gives no bytes at all, while valid hex of another
// length decodes but is no key, such as 62 digits giving 31 bytes.
std::optional<ManifestVerifier> ManifestVerifier::FromPublicKeyHex(std::string_view publicKeyHex, std::string* error)
{
    std::optional<std::string> raw = FromHex(publicKeyHex);
    if (!raw || raw->size() != kPublicKeyBytes) {
        if (error) *error = "the manifest public key is not 64 hex digits";
        return std::nullopt;
    }
    return ManifestVerifier(std::move(*raw));
}

// A missing or malformed signature, an unusable key and an OpenSSL failure all give false, the
// same as a mismatch.
bool ManifestVerifier::Verify(const PackageManifest& manifest) const
{
    std::optional<std::string> signature = FromHex(manifest.signature);
    if (!signature || signature->size() != kSignatureBytes) return false;
    PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(rawKey_.data()), rawKey_.size()));
    MdContextPtr context(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest for it. The whole message must therefore go through the one-shot call below.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    const std::string message = manifest.CanonicalBytes();
    // Compared with 1 because the call can also return a negative error code, which would count as
    // true in a plain condition.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

ManifestSigner::ManifestSigner(std::unique_ptr<Key> key) : key_(std::move(key)) {}
// The moves and the destructor are defaulted here, not in the header, because unique_ptr needs the
// complete Key to delete it.
ManifestSigner::ManifestSigner(ManifestSigner&&) noexcept = default;
ManifestSigner& ManifestSigner::operator=(ManifestSigner&&) noexcept = default;
ManifestSigner::~ManifestSigner() = default;

ManifestSigner ManifestSigner::Generate()
{
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) throw std::runtime_error("Ed25519 key generation failed");
    return ManifestSigner(std::make_unique<Key>(Key{std::move(key)}));
}

ManifestSigner ManifestSigner::FromPrivateKeyPem(std::string_view pem)
{
    // The BIO reads the caller's buffer in place, so pem has to stay alive until the key is
    // parsed.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) throw std::runtime_error("the private key file is not a PEM private key");
    // The PEM reader also accepts other key types, such as RSA, so the type is checked before the
    // key is wrapped.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) throw std::runtime_error("the private key is not an Ed25519 key");
    return ManifestSigner(std::make_unique<Key>(Key{std::move(key)}));
}

std::string ManifestSigner::PrivateKeyPem() const
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("writing the private key failed");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO and are copied out before it is freed on return.
    return std::string(data, static_cast<size_t>(length));
}

std::string ManifestSigner::PublicKeyHex() const
{
    std::string raw(kPublicKeyBytes, '\0');
    // In and out: the buffer's capacity going in, the number of bytes written coming out.
    size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_->pkey.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
        length != kPublicKeyBytes) {
        throw std::runtime_error("reading the public key failed");
    }
    return ToHex(raw);
}

// The manifest is changed only after signing succeeded, so a throw leaves its old signature in
// place. Any change to the signed content afterwards calls for a new Sign.
void ManifestSigner::Sign(PackageManifest& manifest) const
{
    const std::string message = manifest.CanonicalBytes();
    MdContextPtr context(EVP_MD_CTX_new());
    std::string signature(kSignatureBytes, '\0');
    size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        length != kSignatureBytes) {
        throw std::runtime_error("signing the manifest failed");
    }
    manifest.signature = ToHex(signature);
}

}  // namespace Engine::Assets
