#pragma once

#include <QString>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

// libssl and libcrypto, loaded on their first use: a session that neither speaks TLS nor
// reads a stored password never maps them. The program calls OpenSSL through this table only;
// the header's macros that stand for a call (SSL_set_tlsext_host_name and the like) go
// through the ctrl functions written out.
#define QUELTO_OPENSSL_FUNCTIONS(X) \
    X(ASN1_INTEGER_to_BN) \
    X(ASN1_TIME_to_tm) \
    X(BIO_ctrl) \
    X(BIO_free) \
    X(BIO_new) \
    X(BIO_new_mem_buf) \
    X(BIO_s_mem) \
    X(BN_bn2bin) \
    X(BN_free) \
    X(BN_num_bits) \
    X(CRYPTO_get_ex_new_index) \
    X(CRYPTO_memcmp) \
    X(ERR_clear_error) \
    X(ERR_error_string_n) \
    X(ERR_get_error) \
    X(EVP_CIPHER_CTX_free) \
    X(EVP_CIPHER_CTX_new) \
    X(EVP_CIPHER_CTX_set_padding) \
    X(EVP_DigestFinal_ex) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestUpdate) \
    X(EVP_EncryptInit_ex) \
    X(EVP_EncryptUpdate) \
    X(EVP_MAC_CTX_free) \
    X(EVP_MAC_CTX_new) \
    X(EVP_MAC_fetch) \
    X(EVP_MAC_final) \
    X(EVP_MAC_free) \
    X(EVP_MAC_init) \
    X(EVP_MAC_update) \
    X(EVP_MD_CTX_free) \
    X(EVP_MD_CTX_new) \
    X(EVP_PKEY_free) \
    X(EVP_aes_128_ecb) \
    X(EVP_aes_192_ecb) \
    X(EVP_aes_256_ecb) \
    X(EVP_md5) \
    X(EVP_sha1) \
    X(EVP_sha256) \
    X(OPENSSL_thread_stop) \
    X(OSSL_PARAM_construct_end) \
    X(OSSL_PARAM_construct_utf8_string) \
    X(PEM_read_bio_PrivateKey) \
    X(PKCS5_PBKDF2_HMAC_SHA1) \
    X(RAND_bytes) \
    X(SSL_CTX_check_private_key) \
    X(SSL_CTX_ctrl) \
    X(SSL_CTX_free) \
    X(SSL_CTX_load_verify_locations) \
    X(SSL_CTX_new) \
    X(SSL_CTX_sess_set_new_cb) \
    X(SSL_CTX_set_cert_verify_callback) \
    X(SSL_CTX_set_default_verify_paths) \
    X(SSL_CTX_use_PrivateKey) \
    X(SSL_CTX_use_certificate_chain_file) \
    X(SSL_SESSION_dup) \
    X(SSL_SESSION_free) \
    X(SSL_SESSION_get_protocol_version) \
    X(SSL_SESSION_is_resumable) \
    X(SSL_connect) \
    X(SSL_ctrl) \
    X(SSL_free) \
    X(SSL_get0_peer_certificate) \
    X(SSL_get1_session) \
    X(SSL_get_error) \
    X(SSL_get_ex_data) \
    X(SSL_get_ex_data_X509_STORE_CTX_idx) \
    X(SSL_get_verify_result) \
    X(SSL_new) \
    X(SSL_read) \
    X(SSL_session_reused) \
    X(SSL_set_cipher_list) \
    X(SSL_set_ex_data) \
    X(SSL_set_fd) \
    X(SSL_set_options) \
    X(SSL_set_session) \
    X(SSL_shutdown) \
    X(SSL_version) \
    X(SSL_write) \
    X(TLS_client_method) \
    X(X509_NAME_print_ex) \
    X(X509_STORE_CTX_get0_cert) \
    X(X509_STORE_CTX_get_ex_data) \
    X(X509_STORE_CTX_set_error) \
    X(X509_check_host) \
    X(X509_check_ip_asc) \
    X(X509_digest) \
    X(X509_get0_notAfter) \
    X(X509_get0_notBefore) \
    X(X509_get0_serialNumber) \
    X(X509_get_issuer_name) \
    X(X509_get_subject_name) \
    X(X509_get_version) \
    X(X509_verify_cert) \
    X(X509_verify_cert_error_string) \
    X(i2d_X509)

namespace OpenSsl {

struct TApi
{
#define QUELTO_OPENSSL_POINTER(name) decltype(&::name) name = nullptr;
    QUELTO_OPENSSL_FUNCTIONS(QUELTO_OPENSSL_POINTER)
#undef QUELTO_OPENSSL_POINTER
};

// Loads the libraries on the first call; nullptr, and the reason in *error, when they or one
// of the functions are missing.
const TApi *Load(QString *error = nullptr);

// The table when an earlier Load succeeded, else nullptr (loads nothing).
const TApi *Loaded();

} // namespace OpenSsl

// The table for code that holds an OpenSSL object, which only a successful Load hands out.
inline const OpenSsl::TApi &Ssl() { return *OpenSsl::Loaded(); }
